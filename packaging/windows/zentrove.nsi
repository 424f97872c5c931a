; The Windows installer: zentrove.exe under Program Files, a Start-menu entry, an uninstaller.
; makensis -DVERSION=2.15.0 -DEXE=path\to\zentrove.exe -DREADME=path\to\README.txt -DOUT=setup.exe
Unicode true
Target amd64-unicode  ; a 64-bit installer for the 64-bit program
Name "Zentrove ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Zentrove"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Zentrove"
  SetShellVarContext all  ; the Start-menu entry for every user, as the program is
  SetOutPath "$INSTDIR"
  File "/oname=zentrove.exe" "${EXE}"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Zentrove"
  CreateShortcut "$SMPROGRAMS\Zentrove\Zentrove.lnk" "$INSTDIR\zentrove.exe"
  CreateShortcut "$SMPROGRAMS\Zentrove\Uninstall Zentrove.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zentrove" "DisplayName" "Zentrove"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zentrove" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zentrove" "UninstallString" '"$INSTDIR\uninstall.exe"'
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$INSTDIR\zentrove.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Zentrove\Zentrove.lnk"
  Delete "$SMPROGRAMS\Zentrove\Uninstall Zentrove.lnk"
  RMDir "$SMPROGRAMS\Zentrove"
  DeleteRegKey HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zentrove"
SectionEnd
