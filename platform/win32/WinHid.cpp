#include "platform/win32/WinHid.h"

#include <setupapi.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/Messages.h"
#include "platform/SetLock.h"
#include "platform/UserFolders.h"

namespace zentrove {
namespace {

// Page and usage are tested together because a usage number has a meaning only within its page.
bool isGameController(const HIDP_CAPS& c) {
    return c.UsagePage == 0x01 && (c.Usage == 0x04 || c.Usage == 0x05 || c.Usage == 0x08);
}

// The lengths are in bytes and count the report id byte at the front.
HidCaps capsOf(const HIDP_CAPS& c) {
    return {c.InputReportByteLength, c.OutputReportByteLength, c.FeatureReportByteLength};
}

// A manual-reset event, closed with its owner.
struct EventHandle {
    // Manual reset means that a signal stays until ResetEvent, however many waits have seen it;
    // the stop request depends on that.
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~EventHandle() {
        if (h != nullptr) CloseHandle(h);
    }
    EventHandle() = default;
    // A copy would close the same handle a second time.
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;
};

// One overlapped read is kept in flight between calls, so that a reader that rests leaves the
// class driver's input buffers to queue the reports behind it; readQueued takes it only when it
// has completed.
class WinInputStream final : public InputStream {
public:
    WinInputStream(std::shared_ptr<const WinHidApi> api, HANDLE device, std::size_t reportLength)
        : api_(std::move(api)), device_(device), buffer_(std::max<std::size_t>(reportLength, 1)) {}
    ~WinInputStream() override {
        // The read in flight goes before its buffer does: cancelled and waited for.
        if (pending_) {
            api_->cancelIoEx(device_, &ov_);
            DWORD n = 0;
            api_->getOverlappedResult(device_, &ov_, &n, TRUE);
        }
    }

    Result read(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) override {
        return take(buffer, length, transferred, true);
    }

    Result readQueued(std::uint8_t* buffer, std::size_t length, std::size_t& transferred) override {
        return take(buffer, length, transferred, false);
    }

    Result rest(std::uint32_t ms) override {
        return WaitForSingleObject(stop_.h, ms) == WAIT_OBJECT_0 ? Result::Stopped : Result::Empty;
    }

    Time arrival() const override { return arrival_; }

    // For a caller that wants no reports but still has to sit until the stream is ended.
    Result waitForStop() override {
        WaitForSingleObject(stop_.h, INFINITE);
        return Result::Stopped;
    }

    // Nothing resets this event, so a stopped stream stays stopped and later reads return at once.
    void requestStop() override { SetEvent(stop_.h); }

private:
    // A timeout of 0 only looks at the event and does not wait.
    bool stopRequested() const { return WaitForSingleObject(stop_.h, 0) == WAIT_OBJECT_0; }

    Result take(std::uint8_t* buffer, std::size_t length, std::size_t& transferred, bool wait) {
        transferred = 0;
        if (stopRequested()) return Result::Stopped;
        DWORD n = 0;
        bool woke = false;  // the report came while the reader waited for it
        if (!pending_) {
            ResetEvent(done_.h);
            ov_ = OVERLAPPED{};
            ov_.hEvent = done_.h;
            if (!api_->readFile(device_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &n, &ov_)) {
                if (api_->lastError() != ERROR_IO_PENDING) return Result::Failed;
                pending_ = true;
            }
        }
        if (pending_) {
            if (WaitForSingleObject(done_.h, 0) != WAIT_OBJECT_0) {
                emptyAt_ = std::chrono::steady_clock::now();
                if (!wait) return Result::Empty;
                HANDLE waits[2] = {done_.h, stop_.h};
                if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
                    // The read goes with the stop: cancelled, and waited for, before its buffer goes.
                    api_->cancelIoEx(device_, &ov_);
                    api_->getOverlappedResult(device_, &ov_, &n, TRUE);
                    pending_ = false;
                    return Result::Stopped;
                }
                woke = true;
            }
            pending_ = false;
            if (!api_->getOverlappedResult(device_, &ov_, &n, FALSE))
                return api_->lastError() == ERROR_OPERATION_ABORTED && stopRequested() ? Result::Stopped : Result::Failed;
        }
        if (stopRequested()) return Result::Stopped;  // a stop wins over a report that came with it
        transferred = std::min<std::size_t>({n, length, buffer_.size()});
        std::memcpy(buffer, buffer_.data(), transferred);
        // The class driver stamps no report: one that woke the reader came now, one that was
        // queued after the queue was last seen empty, the earliest it can have come.
        if (woke) emptyAt_ = std::chrono::steady_clock::now();
        arrival_ = emptyAt_ ? *emptyAt_ : std::chrono::steady_clock::now();
        return Result::Report;
    }

    std::shared_ptr<const WinHidApi> api_;
    HANDLE device_;
    std::vector<std::uint8_t> buffer_;  // the report length hid.dll wants for every read
    EventHandle done_, stop_;
    OVERLAPPED ov_{};
    bool pending_ = false;  // ov_ is in flight into buffer_
    std::optional<Time> emptyAt_;
    Time arrival_;
};

class WinHidDevice final : public HidDevice {
public:
    static constexpr ULONG kInputBuffers = 128;

    // Takes over the handle. wine_ is set from the member api_, since the parameter has been moved
    // from by then, so api_ must stay declared before it.
    WinHidDevice(std::shared_ptr<const WinHidApi> api, HANDLE h, HidCaps caps, std::string path, bool numberedOutput)
        : api_(std::move(api)), h_(h), caps_(caps), path_(std::move(path)), numberedOutput_(numberedOutput),
          wine_(api_->underWine()) {}
    // The members go after this body, so the handle is closed before lock_ lets the set go to
    // others.
    ~WinHidDevice() override { api_->close(h_); }

    HidCaps caps() const override { return caps_; }

    HidResult setFeature(const std::uint8_t* data, std::size_t length) override {
        // hid.dll takes a writable buffer even to send.
        std::vector<std::uint8_t> copy(data, data + length);
        if (api_->setFeature(h_, copy.data(), static_cast<ULONG>(length))) return HidResult::ok();
        return hidResultOf(api_->lastError());
    }

    // The first byte of data must hold the wanted report id on entry; the answer overwrites the
    // buffer in place.
    HidResult getFeature(std::uint8_t* data, std::size_t length) override {
        if (api_->getFeature(h_, data, static_cast<ULONG>(length))) return HidResult::ok();
        return hidResultOf(api_->lastError());
    }

    HidResult writeOutput(const std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs) override {
        // The set receives what it receives through hidraw, where a byte 0 of 0 is not sent.
        // Windows' class driver takes byte 0 as the report id: for a set whose output reports are
        // numbered, the bytes behind the 0 go out, led by their own id, as long as it declares.
        std::vector<std::uint8_t> report(data, data + length);
        if (numberedOutput_ && length > 1 && data[0] == 0) {
            report.erase(report.begin());
            report.resize(caps_.OutputReportByteLength, 0);
        }
        EventHandle done;
        OVERLAPPED ov{};
        ov.hEvent = done.h;
        DWORD n = 0;
        if (!api_->writeFile(h_, report.data(), static_cast<DWORD>(report.size()), &n, &ov)) {
            const DWORD e = api_->lastError();
            if (e != ERROR_IO_PENDING) return hidResultOf(e);
            if (WaitForSingleObject(done.h, timeoutMs) != WAIT_OBJECT_0) {
                api_->cancelIoEx(h_, &ov);
                api_->getOverlappedResult(h_, &ov, &n, TRUE);
                // TRANSLATORS: a transfer's failure, in brackets after "a transfer to the set
                // failed"; %1 is a number of milliseconds.
                return HidResult::failed(ETIMEDOUT, tr("the set took no output report within %1 ms", timeoutMs));
            }
            if (!api_->getOverlappedResult(h_, &ov, &n, FALSE)) return hidResultOf(api_->lastError());
        }
        // Wine counts a numbered report without its id byte (47 of 48); Windows counts all of it.
        const bool whole = n == report.size() || (wine_ && numberedOutput_ && n + 1 == report.size());
        // TRANSLATORS: as above: fewer bytes than the report's went out.
        return whole ? HidResult::ok() : HidResult::failed(EIO, tr("the output report went out short"));
    }

    std::unique_ptr<InputStream> openInputStream() override {
        if (caps_.InputReportByteLength == 0) return nullptr;
        // The class driver queues 32 reports by default: too few for a reader that rests up to
        // InputReader's still pace of a set at 1000 Hz.
        if (api_->setNumInputBuffers) api_->setNumInputBuffers(h_, kInputBuffers);
        return std::make_unique<WinInputStream>(api_, h_, caps_.InputReportByteLength);
    }

    // A HID handle takes no lock of its own: a lock file per device path in the machine's
    // folder, which every user's processes share, held as long as the device is open.
    HidResult lock(bool exclusive) override {
        // A lock once taken is kept as it is: a second call succeeds at once and does not turn a
        // shared lock into an exclusive one.
        if (lock_ != nullptr) return HidResult::ok();
        SetLock::Result r = SetLock::acquire(machineLockFolder(), path_, "zentrove",
                                             exclusive ? SetLock::Access::Write : SetLock::Access::Read);
        lock_ = std::move(r.lock);
        if (lock_ != nullptr) return HidResult::ok();
        // EWOULDBLOCK means that someone else has the set, and the text is then the holder's line;
        // EACCES means that the lock file could not be used.
        return HidResult::failed(r.inUse ? EWOULDBLOCK : EACCES, r.why);
    }

private:
    std::shared_ptr<const WinHidApi> api_;
    HANDLE h_;
    HidCaps caps_;
    std::string path_;
    bool numberedOutput_;  // its output reports carry a report id
    bool wine_;
    std::unique_ptr<SetLock> lock_;
};

class WinHidBackend final : public HidBackend {
public:
    // The table is shared with the devices and streams, so they can outlive the backend.
    explicit WinHidBackend(WinHidApi api) : api_(std::make_shared<const WinHidApi>(std::move(api))) {}

    std::vector<HidDeviceInfo> enumerate() override {
        std::vector<HidDeviceInfo> found;
        for (const std::wstring& path : api_->interfacePaths()) {
            // Opened without access only to ask what it is.
            HANDLE h = api_->open(path, 0, 0);
            if (h == INVALID_HANDLE_VALUE) continue;
            HIDP_CAPS caps{};
            HIDD_ATTRIBUTES attributes{};
            attributes.Size = sizeof attributes;
            std::vector<UCHAR> featureIds;
            const bool controller =
                api_->getCaps(h, &caps, nullptr, &featureIds) && isGameController(caps) && api_->getAttributes(h, &attributes);
            wchar_t name[128] = {};
            if (controller && !api_->getProductString(h, name, sizeof name - sizeof(wchar_t))) name[0] = L'\0';
            api_->close(h);
            if (!controller) continue;
            HidDeviceInfo info;
            info.productIdentity = attributes.VendorID | (static_cast<std::uint32_t>(attributes.ProductID) << 16);
            info.path = win32::utf8(path);
            info.name = win32::utf8(std::wstring(name, wcsnlen(name, 127)));
            info.accessError = accessError(path);
            // Windows moves every feature report of a device with the longest one's length.
            std::sort(featureIds.begin(), featureIds.end());
            featureIds.erase(std::unique(featureIds.begin(), featureIds.end()), featureIds.end());
            for (const UCHAR id : featureIds) info.featureReports.push_back({id, caps.FeatureReportByteLength});
            found.push_back(std::move(info));
        }
        return found;
    }

    std::shared_ptr<HidDevice> open(const std::string& path) override {
        lastOpenDenied_ = false;
        HANDLE h = api_->open(win32::wide(path), GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
        if (h == INVALID_HANDLE_VALUE) {
            lastOpenDenied_ = api_->lastError() == ERROR_ACCESS_DENIED;
            return nullptr;
        }
        HIDP_CAPS caps{};
        std::vector<UCHAR> ids;
        if (!api_->getCaps(h, &caps, &ids, nullptr)) {
            api_->close(h);
            return nullptr;
        }
        const bool numbered = std::any_of(ids.begin(), ids.end(), [](UCHAR id) { return id != 0; });
        return std::make_shared<WinHidDevice>(api_, h, capsOf(caps), path, numbered);
    }

    bool lastOpenDenied() const override { return lastOpenDenied_; }

private:
    // Windows tells whether a device can be opened only by opening it: opened and closed again.
    int accessError(const std::wstring& path) {
        // Asks for the same access and flags as open(), so that the answer fits a later open. It
        // holds only for this moment.
        HANDLE h = api_->open(path, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
        if (h != INVALID_HANDLE_VALUE) {
            api_->close(h);
            return 0;
        }
        switch (api_->lastError()) {
            case ERROR_ACCESS_DENIED: return EACCES;
            case ERROR_SHARING_VIOLATION: return EBUSY;
            case ERROR_FILE_NOT_FOUND:
            case ERROR_DEVICE_NOT_CONNECTED: return ENOENT;
            default: return EIO;
        }
    }

    std::shared_ptr<const WinHidApi> api_;
    bool lastOpenDenied_ = false;
};

// Returns the paths of the HID interfaces present now, or an empty list when the device set cannot
// be had.
std::vector<std::wstring> systemInterfacePaths() {
    std::vector<std::wstring> paths;
    GUID hid{};
    HidD_GetHidGuid(&hid);
    HDEVINFO set = SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return paths;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hid, i, &data); ++i) {
        DWORD size = 0;
        // The first call is given no buffer and only reports the size needed, which depends on the
        // length of the path.
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        std::vector<std::uint8_t> storage(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        // The size of the fixed structure, not of the storage behind it; SetupAPI rejects any
        // other value.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr)) paths.emplace_back(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

}  // namespace

// ENODEV covers a device that is gone or a handle no longer valid, EPIPE a request that was not
// carried out or not supported, and EIO everything else. The text is the system's own in each
// case.
HidResult hidResultOf(DWORD e) {
    switch (e) {
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_INVALID_HANDLE: return HidResult::failed(ENODEV, win32::errorText(e));
        case ERROR_GEN_FAILURE:
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED: return HidResult::failed(EPIPE, win32::errorText(e));
        default: return HidResult::failed(EIO, win32::errorText(e));
    }
}

WinHidApi systemHidApi() {
    WinHidApi api;
    api.interfacePaths = systemInterfacePaths;
    api.open = [](const std::wstring& path, DWORD access, DWORD flags) {
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    };
    api.close = [](HANDLE h) { return CloseHandle(h); };
    api.getAttributes = [](HANDLE h, HIDD_ATTRIBUTES* a) { return HidD_GetAttributes(h, a); };
    api.getProductString = [](HANDLE h, wchar_t* text, ULONG bytes) { return HidD_GetProductString(h, text, bytes); };
    api.getCaps = [](HANDLE h, HIDP_CAPS* caps, std::vector<UCHAR>* outputIds, std::vector<UCHAR>* featureIds) {
        PHIDP_PREPARSED_DATA data = nullptr;
        if (!HidD_GetPreparsedData(h, &data)) return false;
        const bool ok = HidP_GetCaps(data, caps) == HIDP_STATUS_SUCCESS;
        // The report ids of one kind: those of its value and button caps.
        const auto idsOf = [&](HIDP_REPORT_TYPE kind, USHORT valueCaps, USHORT buttonCaps, std::vector<UCHAR>& ids) {
            std::vector<HIDP_VALUE_CAPS> values(valueCaps);
            USHORT n = valueCaps;
            if (n > 0 && HidP_GetValueCaps(kind, values.data(), &n, data) == HIDP_STATUS_SUCCESS)
                for (USHORT i = 0; i < n; ++i) ids.push_back(values[i].ReportID);
            std::vector<HIDP_BUTTON_CAPS> buttons(buttonCaps);
            n = buttonCaps;
            if (n > 0 && HidP_GetButtonCaps(kind, buttons.data(), &n, data) == HIDP_STATUS_SUCCESS)
                for (USHORT i = 0; i < n; ++i) ids.push_back(buttons[i].ReportID);
        };
        if (ok && outputIds != nullptr) idsOf(HidP_Output, caps->NumberOutputValueCaps, caps->NumberOutputButtonCaps, *outputIds);
        if (ok && featureIds != nullptr)
            idsOf(HidP_Feature, caps->NumberFeatureValueCaps, caps->NumberFeatureButtonCaps, *featureIds);
        HidD_FreePreparsedData(data);
        return ok;
    };
    api.underWine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    };
    api.setFeature = [](HANDLE h, void* data, ULONG n) { return HidD_SetFeature(h, data, n); };
    api.getFeature = [](HANDLE h, void* data, ULONG n) { return HidD_GetFeature(h, data, n); };
    api.setNumInputBuffers = [](HANDLE h, ULONG n) { return HidD_SetNumInputBuffers(h, n); };
    api.writeFile = [](HANDLE h, const void* data, DWORD n, DWORD* done, OVERLAPPED* ov) {
        return WriteFile(h, data, n, done, ov);
    };
    api.readFile = [](HANDLE h, void* data, DWORD n, DWORD* done, OVERLAPPED* ov) { return ReadFile(h, data, n, done, ov); };
    api.getOverlappedResult = [](HANDLE h, OVERLAPPED* ov, DWORD* n, BOOL wait) { return GetOverlappedResult(h, ov, n, wait); };
    api.cancelIoEx = [](HANDLE h, OVERLAPPED* ov) { return CancelIoEx(h, ov); };
    api.lastError = [] { return GetLastError(); };
    return api;
}

// The table is moved in and held as const, so it cannot be changed once the backend exists.
std::unique_ptr<HidBackend> makeWinHidBackend(WinHidApi api) { return std::make_unique<WinHidBackend>(std::move(api)); }

std::unique_ptr<HidBackend> makeSystemHidBackend() { return makeWinHidBackend(); }

}  // namespace zentrove
