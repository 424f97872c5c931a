// The dialog's window on Win32 (the AppWindow of Windows): window messages straight to the
// handler, timers from SetTimer, frames from a top-down 32-bit DIB scaled by a whole factor,
// device changes from RegisterDeviceNotification (so Windows needs no hotplug monitor of its
// own), MessageBoxW, the system's cursors.
// Keys and the pointer's button flags are translated into the window's own at this edge.
#include "platform/AppWindow.h"
#include "platform/Messages.h"
#include "platform/Presenting.h"
#include "platform/Raster.h"

#include "platform/win32/Wide.h"

#include <dbt.h>
#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace zentrove {
namespace {

// Windows' virtual key as the window's own key; 0 for a key the window does not act on.
int keyOf(WPARAM vk) {
    switch (vk) {
        case VK_PRIOR: return kKeyPageUp;
        case VK_NEXT: return kKeyPageDown;
        case VK_LEFT: return kKeyLeft;
        case VK_UP: return kKeyUp;
        case VK_RIGHT: return kKeyRight;
        case VK_DOWN: return kKeyDown;
        case VK_F5: return kKeyF5;
        case VK_F9: return kKeyF9;
        case 'Z': return kKeyZ;
        case VK_TAB: return kKeyTab;
        case VK_RETURN: return kKeyReturn;
        case VK_ESCAPE: return kKeyEscape;
        case VK_SPACE: return kKeySpace;
        case VK_BACK: return kKeyBackspace;
        case VK_DELETE: return kKeyDelete;
        case VK_HOME: return kKeyHome;
        case VK_END: return kKeyEnd;
        default: return 0;
    }
}

// A mouse message's key-state flags as the window's own.
std::uint32_t buttons(WPARAM flags) { return (flags & MK_LBUTTON) != 0 ? kLeftButtonDown : 0; }

constexpr UINT kDeviceChangeMessage = WM_APP + 1;
constexpr UINT kWakeMessage = WM_APP + 2;
constexpr const wchar_t* kClassName = L"ZentroveDialog";
// GUID_DEVINTERFACE_HID: every HID interface that comes or goes.
constexpr GUID kHidInterfaces = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

BITMAPINFO infoOf(const Raster& r) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = r.width;
    bi.bmiHeader.biHeight = -r.height;  // top-down, as the raster's rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;  // 0x00RRGGBB is BGRX in memory
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

class Win32Window final : public AppWindow {
public:
    // Timers are the window's own (SetTimer): no clock of the program's is needed.
    Win32Window(int w, int h, int scale) : width_(w), height_(h), requestedScale_(scale) {}
    ~Win32Window() override {
        if (notification_ != nullptr) UnregisterDeviceNotification(notification_);
        if (hwnd_ != nullptr) DestroyWindow(hwnd_);
        if (icon_ != nullptr) DestroyIcon(icon_);
    }

    bool make(std::string& error) {
        // Per-monitor aware: the window picks its whole factor from the monitor it is on, and
        // again when it moves to another (WM_DPICHANGED). The program's manifest says so; a
        // process without it (a test program) asks at run time. Asked for by name: older
        // systems lack these calls.
        const HMODULE user32 = GetModuleHandleW(L"user32.dll");
        auto call = [user32](const char* name) { return reinterpret_cast<void*>(GetProcAddress(user32, name)); };
        using GetContext = HANDLE(WINAPI*)();
        using AwarenessOf = int(WINAPI*)(HANDLE);
        using SetContext = BOOL(WINAPI*)(HANDLE);
        const auto get = reinterpret_cast<GetContext>(call("GetThreadDpiAwarenessContext"));
        const auto awareness = reinterpret_cast<AwarenessOf>(call("GetAwarenessFromDpiAwarenessContext"));
        const bool perMonitor = get != nullptr && awareness != nullptr && awareness(get()) == 2;  // DPI_AWARENESS_PER_MONITOR_AWARE
        if (auto set = reinterpret_cast<SetContext>(call("SetProcessDpiAwarenessContext")); set != nullptr && !perMonitor)
            set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Win32Window::proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        RegisterClassExW(&wc);  // a second window finds the class made
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        hwnd_ = CreateWindowExW(0, kClassName, L"", style, CW_USEDEFAULT, CW_USEDEFAULT, width_, height_, nullptr,
                                nullptr, instance, this);
        if (hwnd_ == nullptr) {
            // TRANSLATORS: %1 is the system's reason.
            error = tr("the window cannot be created: %1", win32::errorText(GetLastError()));
            return false;
        }
        HDC screen = GetDC(nullptr);
        const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen != nullptr) ReleaseDC(nullptr, screen);
        chooseScaleFor(dpi);
        fitToScale(true);
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = kHidInterfaces;
        notification_ = RegisterDeviceNotificationW(hwnd_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        return true;
    }

    // --- Window ---
    void setTitle(std::string_view title) override {
        title_ = std::string(title);
        SetWindowTextW(hwnd_, win32::wide(title_).c_str());
    }
    std::string title() const override { return title_; }

    void setIcon(const Raster& r) override {
        if (r.empty()) return;
        BITMAPINFO bi = infoOf(r);
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HBITMAP colour = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ReleaseDC(nullptr, screen);
        if (colour == nullptr) return;
        // The raster has no alpha: every pixel opaque.
        auto* out = static_cast<std::uint32_t*>(bits);
        for (std::size_t i = 0; i < r.pixels.size(); ++i) out[i] = r.pixels[i] | 0xFF000000u;
        HBITMAP mask = CreateBitmap(r.width, r.height, 1, 1, nullptr);
        ICONINFO ii{};
        ii.fIcon = TRUE;
        ii.hbmColor = colour;
        ii.hbmMask = mask;
        HICON icon = CreateIconIndirect(&ii);
        DeleteObject(colour);
        DeleteObject(mask);
        if (icon == nullptr) return;
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        if (icon_ != nullptr) DestroyIcon(icon_);
        icon_ = icon;
    }

    void setTimer(int id, std::uint32_t periodMs) override { SetTimer(hwnd_, static_cast<UINT_PTR>(id), periodMs, nullptr); }
    void killTimer(int id) override { KillTimer(hwnd_, static_cast<UINT_PTR>(id)); }

    bool isMinimised() const override { return IsIconic(hwnd_) != 0; }
    Rect clientRect() const override { return {0, 0, width_, height_}; }
    void setClientSize(int width, int height) override {
        width_ = width;
        height_ = height;
        fitToScale();
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
    Point cursorScreenPos() const override {
        POINT p{};
        GetCursorPos(&p);
        return {p.x / scale_, p.y / scale_};
    }
    Rect windowRect() const override {
        RECT r{};
        GetWindowRect(hwnd_, &r);
        return {r.left, r.top, r.right, r.bottom};
    }
    Point clientOrigin() const override {
        POINT p{0, 0};
        ClientToScreen(hwnd_, &p);
        return {p.x / scale_, p.y / scale_};
    }

    void present(const Raster& frame) override {
        shown_ = frame;
        HDC dc = GetDC(hwnd_);
        blit(dc, {0, 0, shown_.width, shown_.height});
        ReleaseDC(hwnd_, dc);
    }
    // Only the rectangles that changed are copied into the kept frame and shown.
    void presentChanged(const Raster& frame, const std::vector<Rect>& changed) override {
        if (shown_.width != frame.width || shown_.height != frame.height) return present(frame);
        HDC dc = GetDC(hwnd_);
        for (const Rect& r : changed) {
            copyArea(frame, r, shown_);
            blit(dc, r);
        }
        ReleaseDC(hwnd_, dc);
    }
    void drawIcon(const Raster& icon, int x, int y) override {
        HDC dc = GetDC(hwnd_);
        const BITMAPINFO bi = infoOf(icon);
        StretchDIBits(dc, x * scale_, y * scale_, icon.width * scale_, icon.height * scale_, 0, 0, icon.width,
                      icon.height, icon.pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
        ReleaseDC(hwnd_, dc);
    }
    void invalidate() override { InvalidateRect(hwnd_, nullptr, FALSE); }
    // The common item dialog, in a COM apartment of this thread for as long as it shows.
    FileChoice chooseFile(const FileQuestion& question) override {
        const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        FileChoice choice = showFileDialog(question);
        if (SUCCEEDED(init)) CoUninitialize();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return choice;
    }

    // WM_CHAR brings text whenever a key makes some (an input method's through DefWindowProc):
    // it is passed on only while asked for.
    void setTextInput(bool on, const Rect&) override {
        textInput_ = on;
        highSurrogate_ = 0;
    }

    void setCursor(CursorShape shape) override {
        const wchar_t* id = IDC_ARROW;
        switch (shape) {
            case CursorShape::Arrow: id = IDC_ARROW; break;
            case CursorShape::SizeNS: id = IDC_SIZENS; break;
            case CursorShape::SizeWE: id = IDC_SIZEWE; break;
            case CursorShape::Hand: id = IDC_HAND; break;
        }
        cursor_ = LoadCursorW(nullptr, id);
        SetCursor(cursor_);
    }

    void messageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
        MessageBoxW(hwnd_, win32::wide(std::string(text)).c_str(), win32::wide(std::string(caption)).c_str(),
                    MB_OK | (icon == MessageIcon::Error ? MB_ICONERROR : 0));
    }
    // MessageBoxW with up to three buttons (OK / OK, Cancel / Yes, No, Cancel), named as the
    // question asks by a hook on the box's creation in this thread.
    int ask(std::string_view text, std::string_view caption, const std::vector<std::string>& buttons) override {
        static constexpr UINT kTypes[] = {MB_OK, MB_OKCANCEL, MB_YESNOCANCEL};
        static constexpr int kIds[3][3] = {{IDOK}, {IDOK, IDCANCEL}, {IDYES, IDNO, IDCANCEL}};
        if (buttons.empty() || buttons.size() > 3) return -1;
        const std::size_t n = buttons.size();
        static thread_local const std::vector<std::string>* names = nullptr;
        static thread_local std::size_t count = 0;
        names = &buttons;
        count = n;
        HHOOK hook = SetWindowsHookExW(
            WH_CBT,
            [](int code, WPARAM w, LPARAM l) -> LRESULT {
                if (code == HCBT_ACTIVATE && names != nullptr) {
                    const HWND box = reinterpret_cast<HWND>(w);
                    for (std::size_t i = 0; i < count; ++i)
                        SetDlgItemTextW(box, kIds[count - 1][i], win32::wide((*names)[i]).c_str());
                    names = nullptr;
                }
                return CallNextHookEx(nullptr, code, w, l);
            },
            nullptr, GetCurrentThreadId());
        const int pressed = MessageBoxW(hwnd_, win32::wide(std::string(text)).c_str(),
                                        win32::wide(std::string(caption)).c_str(), kTypes[n - 1] | MB_ICONWARNING);
        names = nullptr;
        if (hook != nullptr) UnhookWindowsHookEx(hook);
        if (pressed == 0) return -1;
        for (std::size_t i = 0; i < n; ++i)
            if (kIds[n - 1][i] == pressed) return static_cast<int>(i);
        return static_cast<int>(n) - 1;
    }

    void postDeviceChange() override { PostMessageW(hwnd_, kDeviceChangeMessage, 0, 0); }
    void postWake() override { PostMessageW(hwnd_, kWakeMessage, 0, 0); }
    void endDialog() override { ended_ = true; }

    // --- AppWindow ---
    void runModal(WindowHandler& handler) override {
        handler_ = &handler;
        ShowWindow(hwnd_, SW_SHOWNORMAL);
        UpdateWindow(hwnd_);
        MSG msg{};
        while (!ended_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        handler_ = nullptr;
        ShowWindow(hwnd_, SW_HIDE);
    }
    std::string failure() const override { return ""; }

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr && self->handler_ != nullptr && self->handle(message, w, l)) return 0;
        return DefWindowProcW(hwnd, message, w, l);
    }

    FileChoice showFileDialog(const FileQuestion& q) {
        IFileDialog* dialog = nullptr;
        const HRESULT made =
            q.save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                      reinterpret_cast<void**>(&dialog))
                   : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                      reinterpret_cast<void**>(&dialog));
        if (FAILED(made) || dialog == nullptr) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(made));
            // TRANSLATORS: %1 is the system's error code ("0x80040154").
            return {FileChoice::Outcome::Unavailable, {}, tr("the system's file dialog could not be made (%1)", code)};
        }
        const std::wstring title = win32::wide(q.title), filterName = win32::wide(q.filterName),
                           pattern = win32::wide(q.pattern), name = win32::wide(q.suggestedName);
        const COMDLG_FILTERSPEC filter{filterName.c_str(), pattern.c_str()};
        if (!pattern.empty()) dialog->SetFileTypes(1, &filter);
        dialog->SetTitle(title.c_str());
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        dialog->SetOptions(options | FOS_FORCEFILESYSTEM | (q.save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST));
        if (q.save) {
            dialog->SetFileName(name.c_str());
            // "*.json": a name typed without an extension gets it.
            if (pattern.rfind(L"*.", 0) == 0) dialog->SetDefaultExtension(pattern.c_str() + 2);
        }
        FileChoice choice;
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->Show(hwnd_)) && SUCCEEDED(dialog->GetResult(&item))) {
            PWSTR path = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
                choice = {FileChoice::Outcome::Chosen, win32::utf8(path), {}};
                CoTaskMemFree(path);
            }
            item->Release();
        }
        dialog->Release();
        return choice;
    }

    // A UTF-16 unit of WM_CHAR: a character beyond the first plane comes as two.
    void typed(wchar_t unit) {
        if (!textInput_) return;
        if (unit >= 0xD800 && unit < 0xDC00) {
            highSurrogate_ = unit;
            return;
        }
        std::wstring text;
        if (unit >= 0xDC00 && unit < 0xE000) {
            if (highSurrogate_ == 0) return;
            text = {highSurrogate_, unit};
        } else if (unit >= 0x20 && unit != 0x7F) {
            text = {unit};  // not Backspace, Tab, Enter or Esc: those are keys
        }
        highSurrogate_ = 0;
        if (!text.empty()) handler_->textTyped(win32::utf8(text));
    }

    // Client pixels of a mouse message in client units.
    int unitX(LPARAM l) const { return static_cast<short>(LOWORD(l)) / scale_; }
    int unitY(LPARAM l) const { return static_cast<short>(HIWORD(l)) / scale_; }

    bool handle(UINT message, WPARAM w, LPARAM l) {
        WindowHandler& h = *handler_;
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(hwnd_, &ps);
                h.paint();
                if (!IsIconic(hwnd_)) blit(dc, {0, 0, shown_.width, shown_.height});
                EndPaint(hwnd_, &ps);
                return true;
            }
            case WM_TIMER: h.timerFired(static_cast<int>(w)); return true;
            case WM_MOUSEMOVE: h.pointerMoved(buttons(w), unitX(l), unitY(l)); return true;
            // No capture: moves outside the client area do not reach the dialog, as with the
            // original program, so a drag goes on where the pointer comes back.
            case WM_LBUTTONDOWN: h.leftPressed(buttons(w), unitX(l), unitY(l)); return true;
            case WM_LBUTTONUP: h.leftReleased(buttons(w), unitX(l), unitY(l)); return true;
            case WM_KEYDOWN:
                if (const int key = keyOf(w))
                    h.keyPressed(key | (GetKeyState(VK_CONTROL) < 0 ? kWithCtrl : 0) |
                                 (GetKeyState(VK_SHIFT) < 0 ? kWithShift : 0));
                return true;
            case WM_CHAR: typed(static_cast<wchar_t>(w)); return true;
            case WM_SETCURSOR:
                if (LOWORD(l) != HTCLIENT || cursor_ == nullptr) return false;
                SetCursor(cursor_);
                return true;
            case WM_DEVICECHANGE:
                if (w == DBT_DEVICEARRIVAL || w == DBT_DEVICEREMOVECOMPLETE || w == DBT_DEVNODES_CHANGED) h.devicesChanged();
                return false;
            case kDeviceChangeMessage: h.devicesChanged(); return true;
            case kWakeMessage: h.woken(); return true;
            case WM_CLOSE: h.closeAsked(); return true;
            case WM_ERASEBKGND: return true;  // every frame covers the whole client area
            case WM_DPICHANGED:
                chooseScaleFor(HIWORD(w));
                fitToScale();
                InvalidateRect(hwnd_, nullptr, FALSE);
                return true;
            default: return false;
        }
    }

    // The whole factor for a monitor of `dpi`, as on Linux: --scale when given, else the density,
    // never larger than the monitor.
    void chooseScaleFor(int dpi) {
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &mi);
        scale_ = chooseScale(requestedScale_, 0, static_cast<float>(dpi), mi.rcWork.right - mi.rcWork.left,
                             mi.rcWork.bottom - mi.rcWork.top, width_, height_);
    }

    // The client area `scale_` times the frame; centred on its monitor's work area when `centre`.
    void fitToScale(bool centre = false) {
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
        RECT r{0, 0, width_ * scale_, height_ * scale_};
        AdjustWindowRectEx(&r, style, FALSE, 0);
        const int w = r.right - r.left, h = r.bottom - r.top;
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        if (centre && GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &mi)) {
            const RECT& a = mi.rcWork;
            SetWindowPos(hwnd_, nullptr, a.left + std::max(0L, (a.right - a.left - w) / 2),
                         a.top + std::max(0L, (a.bottom - a.top - h) / 2), w, h, SWP_NOZORDER);
            return;
        }
        SetWindowPos(hwnd_, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
    }

    // `area` of the kept frame, each pixel scale_ x scale_: the whole frame drawn through a clip,
    // which keeps clear of how StretchDIBits counts source rows of a top-down bitmap.
    void blit(HDC dc, const Rect& area) {
        if (shown_.empty() || area.width() <= 0 || area.height() <= 0) return;
        const BITMAPINFO bi = infoOf(shown_);
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, area.left * scale_, area.top * scale_, area.right * scale_, area.bottom * scale_);
        StretchDIBits(dc, 0, 0, shown_.width * scale_, shown_.height * scale_, 0, 0, shown_.width, shown_.height,
                      shown_.pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
        RestoreDC(dc, saved);
    }

    int width_, height_;
    int requestedScale_;  // --scale, kept on every monitor; 0: from the monitor's density
    int scale_ = 1;
    HWND hwnd_ = nullptr;
    HDEVNOTIFY notification_ = nullptr;
    HICON icon_ = nullptr;
    HCURSOR cursor_ = nullptr;
    std::string title_;
    Raster shown_;
    WindowHandler* handler_ = nullptr;
    bool ended_ = false;
    bool textInput_ = false;
    wchar_t highSurrogate_ = 0;
};

}  // namespace

std::unique_ptr<AppWindow> AppWindow::create(int clientWidth, int clientHeight, Clock&, std::string& error,
                                             int scale) {
    auto w = std::make_unique<Win32Window>(clientWidth, clientHeight, scale);
    if (!w->make(error)) return nullptr;
    return w;
}

}  // namespace zentrove
