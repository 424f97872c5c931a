/*
 * Lists the attached game controllers and reads one controller's axes through DirectInput 8, with
 * the HID parser telling where an axis lies in the input report. Listing creates its own
 * DirectInput interface, opens the controllers one after another to describe them, and releases it
 * all before returning. Reading keeps one device open between calls: the first read of an identity
 * finds the device, sets its data format, collects and places its axes and acquires it, and later
 * reads only fetch the state. A read that fails closes the device, so that the next one goes
 * through the whole opening again.
 */
#include "platform/GameControllers.h"

#include "platform/Messages.h"
#include "platform/ReportDescriptor.h"
#include "platform/win32/Wide.h"

// Has to stand before dinput.h, which chooses its declarations by this version; DirectInput8Create
// is given the same number.
#define DIRECTINPUT_VERSION 0x0800
#include <dinput.h>
// mingw-w64's HID headers declare their functions without C linkage.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}

#include <cstdio>
#include <cstring>

namespace zentrove {

namespace {

// The switch comes before the facility test because some of its codes, such as DIERR_OUTOFMEMORY
// (0x8007000E), are Win32 errors too and would otherwise get the system's text. Of the rest,
// 0x80070005 has the Win32 facility and becomes the text of error 5 with the full code in
// brackets.
std::string hresultText(HRESULT hr) {
    switch (hr) {
        // TRANSLATORS: reasons of DirectInput, shown in brackets after "DirectInput cannot open the
        // set" and the like.
        case DIERR_DEVICENOTREG: return tr("the device is not registered");
        case DIERR_NOTINITIALIZED: return tr("not initialised");
        case DIERR_UNSUPPORTED: return tr("not supported");
        case DIERR_OUTOFMEMORY: return tr("out of memory");
        default: break;
    }
    // "0x", eight hex digits and the terminator take 11 of the 16 characters.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
    // Errors from Win32 carry their own text.
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return win32::errorText(HRESULT_CODE(hr)) + " (" + code + ")";
    // TRANSLATORS: %1 is an error code ("0x80040154").
    return tr("error %1", code);
}

// The type is the low byte of devType and the subtype above it is ignored: 0x0215 gives 0x15, a
// gamepad.
std::string kindOf(DWORD devType) {
    switch (GET_DIDEVICE_TYPE(devType)) {
        // TRANSLATORS: the kinds of game controller DirectInput knows, shown in brackets after a
        // controller's name.
        case DI8DEVTYPE_JOYSTICK: return trc("game controller kind", "joystick");
        case DI8DEVTYPE_GAMEPAD: return trc("game controller kind", "gamepad");
        case DI8DEVTYPE_DRIVING: return trc("game controller kind", "driving controller");
        case DI8DEVTYPE_FLIGHT: return trc("game controller kind", "flight controller");
        case DI8DEVTYPE_1STPERSON: return trc("game controller kind", "first-person controller");
        case DI8DEVTYPE_SUPPLEMENTAL: return trc("game controller kind", "supplemental controller");
        case DI8DEVTYPE_DEVICECTRL: return trc("game controller kind", "device control");
        default: return trc("game controller kind", "game controller");
    }
}

// A property of one object (DIPH_BYID) or of the device (DIPH_DEVICE).
template <typename Prop>
bool property(IDirectInputDevice8W* device, REFGUID which, DWORD object, Prop& value) {
    // Cleared first, so a failed call leaves no stale numbers. DirectInput checks both sizes in
    // the header, hence Prop must be the structure that belongs to the property asked for.
    value = {};
    value.diph.dwSize = sizeof(Prop);
    value.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    value.diph.dwObj = object;
    // An object of 0 stands for the whole device. An axis' id cannot be mistaken for it, since its
    // type bits are never all zero.
    value.diph.dwHow = object == 0 ? DIPH_DEVICE : DIPH_BYID;
    return SUCCEEDED(device->GetProperty(which, &value.diph));
}

// The instance is only lent for the length of the callback, so it is copied. `found` must point to
// a vector of exactly this element type, as the cast checks nothing.
BOOL CALLBACK collectInstance(const DIDEVICEINSTANCEW* instance, void* found) {
    static_cast<std::vector<DIDEVICEINSTANCEW>*>(found)->push_back(*instance);
    return DIENUM_CONTINUE;
}

BOOL CALLBACK collectAxis(const DIDEVICEOBJECTINSTANCEW* object, void* found) {
    static_cast<std::vector<DIDEVICEOBJECTINSTANCEW>*>(found)->push_back(*object);
    return DIENUM_CONTINUE;
}

class DirectInputControllers final : public GameControllerApi {
public:
    // The device goes before the interface that created it.
    ~DirectInputControllers() override {
        close();
        if (di_ != nullptr) di_->Release();
    }

    // On failure `axes` stays empty and `error` holds the reason. On success the values come in
    // the order of axes_, with the ranges and report places found when the device was opened.
    bool read(std::uint32_t identity, std::vector<ControllerValue>& axes, std::string& error) override {
        axes.clear();
        if (!open(identity, error)) return false;
        DIJOYSTATE2 state{};
        // The result is not needed: many devices require no polling, and a lost device shows in
        // GetDeviceState.
        device_->Poll();
        HRESULT hr = device_->GetDeviceState(sizeof state, &state);
        // Access can be lost between two reads, and the Acquire in open() may have failed. One new
        // attempt is made; if Acquire fails here, the second GetDeviceState reports it.
        if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) {
            device_->Acquire();
            hr = device_->GetDeviceState(sizeof state, &state);
        }
        if (FAILED(hr)) {
            // TRANSLATORS: %1 is DirectInput's reason.
            error = tr("DirectInput cannot read the set (%1)", hresultText(hr));
            close();  // opened afresh next time: it may have been unplugged and plugged in again
            return false;
        }
        for (const OpenAxis& a : axes_) {
            // The offset is in bytes from the start of the state: 0 is lX, 4 is lY. open() admits
            // only offsets with room for a whole LONG.
            LONG v = 0;
            std::memcpy(&v, reinterpret_cast<const unsigned char*>(&state) + a.offset, sizeof v);
            axes.push_back({a.name, static_cast<std::int32_t>(v), a.minimum, a.maximum, a.bit, a.bits});
        }
        return true;
    }

    // Works on an interface of its own, so a device that read() holds open is left as it is. A
    // controller that cannot be opened is still listed, with its reason in openError.
    bool list(std::vector<GameControllerFacts>& controllers, std::string& error) override {
        controllers.clear();
        IDirectInput8W* di = nullptr;
        const HRESULT made = DirectInput8Create(GetModuleHandleW(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8W,
                                                reinterpret_cast<void**>(&di), nullptr);
        if (FAILED(made) || di == nullptr) {
            error = tr("DirectInput cannot be started (%1)", hresultText(made));
            return false;
        }
        std::vector<DIDEVICEINSTANCEW> instances;
        const HRESULT listed = di->EnumDevices(DI8DEVCLASS_GAMECTRL, collectInstance, &instances, DIEDFL_ATTACHEDONLY);
        if (FAILED(listed)) {
            error = tr("DirectInput cannot list the game controllers (%1)", hresultText(listed));
            di->Release();
            return false;
        }
        for (const DIDEVICEINSTANCEW& instance : instances) controllers.push_back(describe(di, instance));
        di->Release();
        return true;
    }

private:
    // An axis of the open device. The usage page and usage are the key by which placeAxes() finds
    // it among the HID value caps.
    struct OpenAxis {
        std::string name;
        DWORD offset = 0;  // in DIJOYSTATE2
        std::int32_t minimum = 0, maximum = 0;
        USAGE usagePage = 0, usage = 0;
        std::uint32_t bit = 0, bits = 0;  // where the input report carries it; 0 bits: not known
    };

    // Where the HID device at `path` carries each axis in its input reports. Windows gives no
    // report descriptor: the HID parser is asked to read the axis' usage out of reports with
    // one bit set each.
    void placeAxes(const wchar_t* path) {
        // Access 0 asks for neither reading nor writing, which is enough to fetch the parser's
        // data. If the path cannot be opened, the axes keep 0 bits and can still be read.
        const HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return;
        PHIDP_PREPARSED_DATA data = nullptr;
        HIDP_CAPS caps{};
        if (HidD_GetPreparsedData(h, &data) && HidP_GetCaps(data, &caps) == HIDP_STATUS_SUCCESS) {
            USHORT n = caps.NumberInputValueCaps;
            std::vector<HIDP_VALUE_CAPS> values(n);
            // The call sets n to the number of entries it filled in. On failure n becomes 0, so
            // the search below finds nothing and the cleanup still runs.
            if (n == 0 || HidP_GetValueCaps(HidP_Input, values.data(), &n, data) != HIDP_STATUS_SUCCESS) n = 0;
            for (OpenAxis& a : axes_) {
                for (USHORT i = 0; i < n; ++i) {
                    const HIDP_VALUE_CAPS& v = values[i];
                    // One entry may cover a run of usages: 0x30 to 0x32 includes 0x31. Otherwise
                    // it names a single usage.
                    const bool hasUsage = v.IsRange ? a.usage >= v.Range.UsageMin && a.usage <= v.Range.UsageMax
                                                    : a.usage == v.NotRange.Usage;
                    if (v.UsagePage != a.usagePage || !hasUsage) continue;
                    // The probe answers whether this axis reads as non-zero from report r, which
                    // with a single bit set means that the bit belongs to the axis. A report the
                    // parser rejects counts as no. The const_cast is there for the parser's
                    // parameter type; the call only reads the report.
                    const auto place = probeValuePlace(caps.InputReportByteLength, v.ReportID, [&](const std::vector<std::uint8_t>& r) {
                        ULONG value = 0;
                        return HidP_GetUsageValue(HidP_Input, a.usagePage, 0, a.usage, &value, data,
                                                  reinterpret_cast<PCHAR>(const_cast<std::uint8_t*>(r.data())),
                                                  static_cast<ULONG>(r.size())) == HIDP_STATUS_SUCCESS &&
                               value != 0;
                    });
                    if (place) {
                        a.bit = place->bit;
                        a.bits = place->bits;
                    }
                    // The first entry that matches settles the axis, even when the probe found no
                    // place.
                    break;
                }
            }
        }
        if (data != nullptr) HidD_FreePreparsedData(data);
        CloseHandle(h);
    }

    // Leaves device_ acquired and axes_ filled, or returns false with `error` set and no device
    // open. An identity that is already open costs nothing; another one closes the current device
    // first. Of several controllers with the same identity the first one listed is taken.
    bool open(std::uint32_t identity, std::string& error) {
        if (device_ != nullptr && identity_ == identity) return true;
        close();
        if (di_ == nullptr) {
            const HRESULT made = DirectInput8Create(GetModuleHandleW(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8W,
                                                    reinterpret_cast<void**>(&di_), nullptr);
            if (FAILED(made) || di_ == nullptr) {
                di_ = nullptr;
                error = tr("DirectInput cannot be started (%1)", hresultText(made));
                return false;
            }
        }
        std::vector<DIDEVICEINSTANCEW> instances;
        if (const HRESULT e = di_->EnumDevices(DI8DEVCLASS_GAMECTRL, collectInstance, &instances, DIEDFL_ATTACHEDONLY); FAILED(e)) {
            error = tr("DirectInput cannot list the game controllers (%1)", hresultText(e));
            return false;
        }
        for (const DIDEVICEINSTANCEW& instance : instances) {
            // The identity has the vendor id in its low half and the product id in its high half:
            // vendor 0x1234 and product 0x5678 make 0x56781234.
            if (instance.guidProduct.Data1 != identity) continue;
            IDirectInputDevice8W* device = nullptr;
            if (const HRESULT e = di_->CreateDevice(instance.guidInstance, &device, nullptr); FAILED(e) || device == nullptr) {
                error = tr("DirectInput cannot open the set (%1)", hresultText(e));
                return false;
            }
            // Stored before the remaining steps, so that close() can undo them when one fails.
            device_ = device;
            identity_ = identity;
            std::vector<DIDEVICEOBJECTINSTANCEW> objects;
            // The format must be set before the device is acquired, and before GetObjectInfo below
            // is asked for offsets in DIJOYSTATE2.
            HRESULT e = device_->SetDataFormat(&c_dfDIJoystick2);
            if (SUCCEEDED(e)) e = device_->EnumObjects(collectAxis, &objects, DIDFT_AXIS);
            if (FAILED(e)) {
                error = tr("DirectInput cannot read the set's axes (%1)", hresultText(e));
                close();
                return false;
            }
            for (const DIDEVICEOBJECTINSTANCEW& o : objects) {
                // Where the joystick format put the axis; one it has no place for is left out.
                DIDEVICEOBJECTINSTANCEW placed{};
                placed.dwSize = sizeof placed;
                // DIJOYSTATE2 is 272 bytes long, so 268 is the last offset with room for a LONG.
                // This check is what keeps the copy in read() inside the state.
                if (FAILED(device_->GetObjectInfo(&placed, o.dwType, DIPH_BYID)) || placed.dwOfs + sizeof(LONG) > sizeof(DIJOYSTATE2))
                    continue;
                OpenAxis a;
                a.name = win32::utf8(std::wstring(o.tszName, wcsnlen(o.tszName, MAX_PATH)));
                a.offset = placed.dwOfs;
                a.usagePage = o.wUsagePage;
                a.usage = o.wUsage;
                // An axis whose range cannot be read keeps 0 to 0.
                if (DIPROPRANGE r; property(device_, DIPROP_RANGE, o.dwType, r)) {
                    a.minimum = r.lMin;
                    a.maximum = r.lMax;
                }
                axes_.push_back(std::move(a));
            }
            DIPROPGUIDANDPATH where{};
            where.diph.dwSize = sizeof where;
            where.diph.dwHeaderSize = sizeof(DIPROPHEADER);
            where.diph.dwHow = DIPH_DEVICE;
            // Needs axes_ complete, as it fills in their bit places. Without a path the device
            // stays usable and the places remain unknown.
            if (SUCCEEDED(device_->GetProperty(DIPROP_GUIDANDPATH, &where.diph))) placeAxes(where.wszPath);
            // A failure is not reported here: read() acquires again when it is told that the
            // device is not acquired.
            device_->Acquire();
            return true;
        }
        error = tr("DirectInput does not list the set among the game controllers");
        return false;
    }

    // May be called with nothing open. di_ is kept for the next open(); identity_ keeps its old
    // value, which does no harm because open() tests device_ first.
    void close() {
        if (device_ != nullptr) {
            device_->Unacquire();
            device_->Release();
        }
        device_ = nullptr;
        axes_.clear();
    }

    // Created by the first open() that needs it and owned until the destructor.
    IDirectInput8W* di_ = nullptr;
    IDirectInputDevice8W* device_ = nullptr;
    // Means something only while device_ is set.
    std::uint32_t identity_ = 0;
    std::vector<OpenAxis> axes_;

    // Asks for properties only: the device is neither given a data format nor acquired. Name, kind
    // and identity are filled in before it is opened, so they survive a failure.
    static GameControllerFacts describe(IDirectInput8W* di, const DIDEVICEINSTANCEW& instance) {
        GameControllerFacts c;
        c.name = win32::utf8(std::wstring(instance.tszInstanceName, wcsnlen(instance.tszInstanceName, MAX_PATH)));
        c.kind = kindOf(instance.dwDevType);
        // DirectInput's product GUID of a HID device starts with its ids: MAKELONG(vendor, product).
        c.productIdentity = instance.guidProduct.Data1;
        IDirectInputDevice8W* device = nullptr;
        const HRESULT created = di->CreateDevice(instance.guidInstance, &device, nullptr);
        if (FAILED(created) || device == nullptr) {
            c.openError = hresultText(created);
            return c;
        }
        // Replaces the identity taken from the GUID when the driver gives the ids itself, in the
        // same layout.
        if (DIPROPDWORD ids; property(device, DIPROP_VIDPID, 0, ids)) c.productIdentity = ids.dwData;
        std::vector<DIDEVICEOBJECTINSTANCEW> objects;
        if (const HRESULT e = device->EnumObjects(collectAxis, &objects, DIDFT_AXIS); FAILED(e)) c.openError = hresultText(e);
        for (const DIDEVICEOBJECTINSTANCEW& o : objects) {
            ControllerAxis a;
            a.name = win32::utf8(std::wstring(o.tszName, wcsnlen(o.tszName, MAX_PATH)));
            a.usagePage = o.wUsagePage;
            a.usage = o.wUsage;
            // The assignment inside the condition is meant: the flag tells a range that was read
            // as 0 to 0 from one that could not be read. The logical range is what the device
            // itself reports, for instance 0 to 1023; the range below is what DirectInput scales
            // it to, for instance 0 to 65535.
            if (DIPROPRANGE r; (a.logicalRangeRead = property(device, DIPROP_LOGICALRANGE, o.dwType, r))) {
                a.logicalMinimum = r.lMin;
                a.logicalMaximum = r.lMax;
            }
            if (DIPROPRANGE r; (a.rangeRead = property(device, DIPROP_RANGE, o.dwType, r))) {
                a.minimum = r.lMin;
                a.maximum = r.lMax;
            }
            // Dead zone and saturation are in ten-thousandths of the axis' travel: 500 is 5 %.
            if (DIPROPDWORD d; property(device, DIPROP_DEADZONE, o.dwType, d)) a.deadZone = d.dwData;
            if (DIPROPDWORD d; property(device, DIPROP_SATURATION, o.dwType, d)) a.saturation = d.dwData;
            c.axes.push_back(std::move(a));
        }
        device->Release();
        return c;
    }
};

}  // namespace

// Nothing of DirectInput is touched yet; that waits for the first list() or read().
std::unique_ptr<GameControllerApi> makeSystemGameControllerApi() { return std::make_unique<DirectInputControllers>(); }

}  // namespace zentrove
