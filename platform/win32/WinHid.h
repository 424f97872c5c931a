#pragma once
// Game controllers through Windows' HID class driver: HID interfaces from SetupAPI, game
// controllers by their top-level usage, report lengths from HidP_GetCaps, feature reports
// through hid.dll, the output report and input reports by overlapped I/O with bounded waits.
// Every system call goes through WinHidApi, so that tests can stand in for the system.
// Errors carry the Windows error's text; a device that went away fails with ENODEV.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/HidDevice.h"
#include "platform/win32/Wide.h"

// mingw-w64's HID headers declare their functions without C linkage.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

namespace zentrove {

struct WinHidApi {
    // The device paths of the present HID interfaces.
    std::function<std::vector<std::wstring>()> interfacePaths;
    // CreateFileW with read/write sharing and OPEN_EXISTING; `access` 0 only queries.
    std::function<HANDLE(const std::wstring& path, DWORD access, DWORD flags)> open;
    std::function<BOOL(HANDLE)> close;
    std::function<BOOLEAN(HANDLE, HIDD_ATTRIBUTES*)> getAttributes;
    std::function<BOOLEAN(HANDLE, wchar_t* text, ULONG bytes)> getProductString;
    // HidD_GetPreparsedData, HidP_GetCaps, HidD_FreePreparsedData in one; with `outputIds`,
    // also the report ids of the output reports the device declares (the preparsed data's
    // output value and button caps; {0} for a device whose reports are not numbered), and with
    // `featureIds` those of its feature reports.
    std::function<bool(HANDLE, HIDP_CAPS*, std::vector<UCHAR>* outputIds, std::vector<UCHAR>* featureIds)> getCaps;
    // Whether this is Wine, whose WriteFile counts a numbered output report without its id.
    std::function<bool()> underWine;
    std::function<BOOLEAN(HANDLE, void*, ULONG)> setFeature;
    std::function<BOOLEAN(HANDLE, void*, ULONG)> getFeature;
    // HidD_SetNumInputBuffers: how many input reports the class driver keeps for a handle.
    std::function<BOOLEAN(HANDLE, ULONG)> setNumInputBuffers;
    std::function<BOOL(HANDLE, const void*, DWORD, DWORD*, OVERLAPPED*)> writeFile;
    std::function<BOOL(HANDLE, void*, DWORD, DWORD*, OVERLAPPED*)> readFile;
    std::function<BOOL(HANDLE, OVERLAPPED*, DWORD*, BOOL wait)> getOverlappedResult;
    std::function<BOOL(HANDLE, OVERLAPPED*)> cancelIoEx;
    std::function<DWORD()> lastError;
};

// The calls of Windows itself.
WinHidApi systemHidApi();

std::unique_ptr<HidBackend> makeWinHidBackend(WinHidApi api = systemHidApi());

// A Windows error as the transfer's outcome: ENODEV for a device that went away (with
// Windows' own words for it), EPIPE for a request the device refused, EIO otherwise.
HidResult hidResultOf(DWORD windowsError);

}  // namespace zentrove
