; The Windows installer. By default for the user who runs it, without administrator rights:
; into %LOCALAPPDATA%\Programs\Zentrove, with a Start-menu entry and an Add/Remove Programs entry
; of that user. With /AllUsers, run as administrator: into Program Files, for every user.
; The uninstaller keeps the user's backups and settings unless asked (or given /RemoveUserData).
; makensis -DVERSION=2.15.0 -DEXE=zentrove.exe -DCOM=zentrove.com -DREADME=README.txt -DLICENSE=LICENSE.txt
;          -DNOTICES=THIRD-PARTY-NOTICES.txt -DHOMEPAGE=https://... -DOUT=setup.exe
Unicode true
Target amd64-unicode  ; a 64-bit installer for the 64-bit program
!include FileFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zentrove"
!define PUBLISHER "the Zentrove developers"

Name "Zentrove ${VERSION}"
OutFile "${OUT}"
RequestExecutionLevel user
SetCompressor /SOLID lzma
LicenseData "${LICENSE}"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AllUsers" $1
  ${If} ${Errors}
    SetShellVarContext current
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Zentrove"
  ${Else}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      MessageBox MB_ICONSTOP "Installing Zentrove for all users needs administrator rights: start the installer as administrator." /SD IDOK
      SetErrorLevel 740  ; ERROR_ELEVATION_REQUIRED
      Quit
    ${EndIf}
    SetShellVarContext all
    StrCpy $INSTDIR "$PROGRAMFILES64\Zentrove"
  ${EndIf}
FunctionEnd

Section "Zentrove"
  SetOutPath "$INSTDIR"
  File "/oname=zentrove.exe" "${EXE}"
  File "/oname=zentrove.com" "${COM}"  ; `zentrove` typed in a console: waits and returns the status
  File "/oname=README.txt" "${README}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "/oname=THIRD-PARTY-NOTICES.txt" "${NOTICES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Zentrove"
  CreateShortcut "$SMPROGRAMS\Zentrove\Zentrove.lnk" "$INSTDIR\zentrove.exe"
  CreateShortcut "$SMPROGRAMS\Zentrove\Uninstall Zentrove.lnk" "$INSTDIR\uninstall.exe"
  ; SHCTX: HKEY_CURRENT_USER for this user's install, HKEY_LOCAL_MACHINE for all users'.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Zentrove"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zentrove.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "${HOMEPAGE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; An install for all users is the one whose entry under HKEY_LOCAL_MACHINE names this folder.
Function un.onInit
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\zentrove.exe"
  Delete "$INSTDIR\zentrove.com"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Zentrove\Zentrove.lnk"
  Delete "$SMPROGRAMS\Zentrove\Uninstall Zentrove.lnk"
  RMDir "$SMPROGRAMS\Zentrove"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ; The user's own files are the user's: kept unless asked.
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/RemoveUserData" $1
  ${If} ${Errors}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "Zentrove is removed. Your backups and settings are kept in$\r$\n$LOCALAPPDATA\zentrove$\r$\n$APPDATA\zentrove$\r$\n$\r$\nRemove them too?" \
      /SD IDNO IDYES remove
    Goto done
  ${EndIf}
  remove:
  RMDir /r "$LOCALAPPDATA\zentrove"
  RMDir /r "$APPDATA\zentrove"
  done:
SectionEnd
