// The Windows HID backend against a stand-in for Windows (its function table): enumeration,
// report lengths, feature transfers, unplug at each exchange, overlapped reads and writes with
// their stops and timeouts; and once against Wine's own hid.dll and SetupAPI.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "pedalset/FeatureChannel.h"
#include "pedalset/PedalSession.h"
#include "platform/GameControllers.h"
#include "platform/win32/WinHid.h"
#include "simulator/SimulatedPedalSet.h"

namespace zentrove {
namespace {

thread_local DWORD lastError = 0;

// Windows as far as the backend sees it: HID interfaces, some of them a simulated pedal set.
struct FakeWindows {
    struct Interface {
        std::wstring path;
        USHORT usagePage, usage, vendor, product;
        std::wstring name;
        std::shared_ptr<SimulatedPedalSet> set;  // null: only enumerated
        DWORD openError = 0;                     // what a read/write open fails with
        std::vector<UCHAR> outputIds{0};         // the output reports' ids; {0}: not numbered
        std::vector<UCHAR> featureIds{};         // its feature reports' ids, a cap each
    };
    bool wine = false;          // WriteFile counts a numbered output report without its id
    DWORD writtenShortBy = 0;   // and a driver that moves fewer bytes than asked
    std::vector<Interface> interfaces;
    std::map<HANDLE, Interface*> handles;
    std::intptr_t nextHandle = 0x100;
    int closes = 0, cancels = 0;
    // The one read in flight, completed by the test.
    std::mutex mutex;
    OVERLAPPED* pendingRead = nullptr;
    void* readBuffer = nullptr;
    DWORD readLength = 0, readDone = 0, readError = 0;
    bool outputPends = false;

    static BOOL fail(DWORD e) {
        lastError = e;
        return FALSE;
    }
    static DWORD errorOf(const HidResult& r) {
        return r.error() == ENODEV ? ERROR_DEVICE_NOT_CONNECTED : ERROR_GEN_FAILURE;
    }
    // Completes the read in flight with `report`, as the driver does.
    void deliver(const std::vector<std::uint8_t>& report) {
        std::lock_guard lock(mutex);
        ASSERT_NE(pendingRead, nullptr);
        readDone = static_cast<DWORD>(std::min<std::size_t>(report.size(), readLength));
        std::memcpy(readBuffer, report.data(), readDone);
        readError = 0;
        SetEvent(pendingRead->hEvent);
    }
    bool readInFlight() {
        std::lock_guard lock(mutex);
        return pendingRead != nullptr;
    }

    WinHidApi api() {
        WinHidApi a;
        a.interfacePaths = [this] {
            std::vector<std::wstring> paths;
            for (const Interface& i : interfaces) paths.push_back(i.path);
            return paths;
        };
        a.open = [this](const std::wstring& path, DWORD access, DWORD) -> HANDLE {
            for (Interface& i : interfaces)
                if (i.path == path) {
                    if (access != 0 && i.openError != 0) return lastError = i.openError, INVALID_HANDLE_VALUE;
                    if (i.set && !i.set->plugged()) return lastError = ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE;
                    HANDLE h = reinterpret_cast<HANDLE>(nextHandle++);
                    handles[h] = &i;
                    return h;
                }
            lastError = ERROR_FILE_NOT_FOUND;
            return INVALID_HANDLE_VALUE;
        };
        a.close = [this](HANDLE h) {
            ++closes;
            return static_cast<BOOL>(handles.erase(h));
        };
        a.getAttributes = [this](HANDLE h, HIDD_ATTRIBUTES* at) -> BOOLEAN {
            at->VendorID = handles.at(h)->vendor;
            at->ProductID = handles.at(h)->product;
            return TRUE;
        };
        a.getProductString = [this](HANDLE h, wchar_t* text, ULONG bytes) -> BOOLEAN {
            const std::wstring& n = handles.at(h)->name;
            if ((n.size() + 1) * sizeof(wchar_t) > bytes) return FALSE;
            std::copy(n.begin(), n.end(), text);
            text[n.size()] = L'\0';
            return TRUE;
        };
        a.getCaps = [this](HANDLE h, HIDP_CAPS* caps, std::vector<UCHAR>* outputIds, std::vector<UCHAR>* featureIds) {
            const Interface& i = *handles.at(h);
            *caps = HIDP_CAPS{};
            caps->UsagePage = i.usagePage;
            caps->Usage = i.usage;
            if (i.set) {
                const HidCaps c = i.set->caps();
                caps->InputReportByteLength = c.InputReportByteLength;
                caps->OutputReportByteLength = c.OutputReportByteLength;
                caps->FeatureReportByteLength = c.FeatureReportByteLength;
            }
            if (outputIds != nullptr) *outputIds = i.outputIds;
            if (featureIds != nullptr) *featureIds = i.featureIds;
            return true;
        };
        a.setFeature = [this](HANDLE h, void* data, ULONG n) -> BOOLEAN {
            const HidResult r = handles.at(h)->set->setFeature(static_cast<std::uint8_t*>(data), n);
            return r ? TRUE : static_cast<BOOLEAN>(fail(errorOf(r)));
        };
        a.getFeature = [this](HANDLE h, void* data, ULONG n) -> BOOLEAN {
            const HidResult r = handles.at(h)->set->getFeature(static_cast<std::uint8_t*>(data), n);
            return r ? TRUE : static_cast<BOOLEAN>(fail(errorOf(r)));
        };
        a.underWine = [this] { return wine; };
        // As the class driver: byte 0 is the report id, one the device declares, and the report
        // as long as it declares.
        a.writeFile = [this](HANDLE h, const void* data, DWORD n, DWORD* done, OVERLAPPED*) -> BOOL {
            if (outputPends) return fail(ERROR_IO_PENDING);
            const Interface& i = *handles.at(h);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            if (std::find(i.outputIds.begin(), i.outputIds.end(), bytes[0]) == i.outputIds.end() ||
                n != i.set->caps().OutputReportByteLength)
                return fail(ERROR_INVALID_PARAMETER);
            const HidResult r = i.set->writeOutput(bytes, n);
            if (!r) return fail(errorOf(r));
            *done = n - writtenShortBy - (wine && bytes[0] != 0 ? 1 : 0);
            return TRUE;
        };
        a.readFile = [this](HANDLE, void* data, DWORD n, DWORD*, OVERLAPPED* ov) -> BOOL {
            std::lock_guard lock(mutex);
            pendingRead = ov;
            readBuffer = data;
            readLength = n;
            return fail(ERROR_IO_PENDING);
        };
        a.getOverlappedResult = [this](HANDLE, OVERLAPPED* ov, DWORD* n, BOOL) -> BOOL {
            std::lock_guard lock(mutex);
            if (ov == pendingRead) pendingRead = nullptr;
            if (readError != 0) return fail(readError);
            *n = readDone;
            return TRUE;
        };
        a.cancelIoEx = [this](HANDLE, OVERLAPPED* ov) -> BOOL {
            std::lock_guard lock(mutex);
            ++cancels;
            readError = ERROR_OPERATION_ABORTED;
            SetEvent(ov->hEvent);
            return TRUE;
        };
        a.lastError = [] { return lastError; };
        return a;
    }
};

struct WinHid : ::testing::Test {
    FakeWindows windows;
    std::shared_ptr<SimulatedPedalSet> set = std::make_shared<SimulatedPedalSet>();
    std::unique_ptr<HidBackend> backend;
    // The devices' locks are the machine's (%ProgramData%): tests in other processes at the same
    // time lock the same fake device, so each process keeps them in a folder of its own.
    void SetUp() override {
        const std::wstring ownFolder = (std::filesystem::temp_directory_path() /
                                        ("zentrove-winhid-" + std::to_string(GetCurrentProcessId()))).wstring();
        std::filesystem::create_directories(ownFolder);
        SetEnvironmentVariableW(L"ProgramData", ownFolder.c_str());
        windows.interfaces = {
            {L"\\\\?\\hid#vid_046d&pid_c077#mouse", 0x01, 0x02, 0x046D, 0xC077, L"Mouse", nullptr},
            {L"\\\\?\\hid#vid_1209&pid_0001&mi_01#consumer", 0x0C, 0x01, 0x1209, 0x0001, L"Pedal set", nullptr},
            {L"\\\\?\\hid#vid_1209&pid_0001&mi_00#pedals", 0x01, 0x04, 0x1209, 0x0001, L"Pedal set \u00e9", set},
            {L"\\\\?\\hid#vid_046d&pid_c283#wheel", 0x01, 0x05, 0x046D, 0xC283, L"Wheel", nullptr, ERROR_SHARING_VIOLATION},
        };
        backend = makeWinHidBackend(windows.api());
    }
};

TEST_F(WinHid, GameControllersOnlyWithTheirIdsNamesAndAccess) {
    windows.interfaces[2].featureIds = {0xF2, 0xF2, 0x03};  // two caps of 0xF2, one of 0x03
    const auto found = backend->enumerate();
    ASSERT_EQ(found.size(), 2u);  // not the mouse, not the set's consumer-control interface
    EXPECT_EQ(found[0].productIdentity, 0x00011209u);
    EXPECT_EQ(found[0].path, "\\\\?\\hid#vid_1209&pid_0001&mi_00#pedals");
    EXPECT_EQ(found[0].name, "Pedal set \xc3\xa9");  // UTF-8
    EXPECT_EQ(found[0].accessError, 0);
    EXPECT_EQ(found[1].productIdentity, 0xC283046Du);
    EXPECT_EQ(found[1].accessError, EBUSY);
    // Each feature report once, with the one length Windows moves them with.
    EXPECT_EQ(found[0].featureReports, (std::vector<DeclaredReport>{{0x03, 64}, {0xF2, 64}}));
    EXPECT_TRUE(found[1].featureReports.empty());
    EXPECT_TRUE(windows.handles.empty());  // every query handle closed

    windows.interfaces[2].openError = ERROR_ACCESS_DENIED;
    EXPECT_EQ(backend->enumerate()[0].accessError, EACCES);
    EXPECT_EQ(backend->open(found[0].path), nullptr);
    EXPECT_TRUE(backend->lastOpenDenied());
}

TEST_F(WinHid, ReportLengthsAndFeatureTransfersOfTheirFullLength) {
    set->setCaps({20, 31, 40});
    auto device = backend->open("\\\\?\\hid#vid_1209&pid_0001&mi_00#pedals");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->caps(), (HidCaps{20, 31, 40}));
    VirtualClock clock;
    FeatureChannel channel(device.get(), 40, clock);
    channel.sendFeatureCommand(feature::kCmdSelect, {feature::kAddrFactoryBlock});
    feature::Report response = channel.readFeatureResponse();
    ASSERT_TRUE(channel.failure()) << channel.failure().reason();
    ASSERT_EQ(set->exchanges().size(), 2u);
    EXPECT_EQ(set->exchanges()[0].bytes.size(), 40u);
    EXPECT_EQ(response[feature::kAddressEcho], feature::kAddrFactoryBlock);
    SimulatedPedalSet::Faults faults;
    faults.shortGetFeature = true;  // the device sends 8 bytes: the rest reads 0
    set->setFaults(faults);
    response = channel.readFeatureResponse();
    ASSERT_TRUE(channel.failure());
    EXPECT_TRUE(std::all_of(response.begin() + 8, response.end(), [](std::uint8_t b) { return b == 0; }));
    device.reset();
    EXPECT_TRUE(windows.handles.empty());
}

// The settings echo (byte 0 of 0, then 01 12 09 ...) reaches the set as through hidraw, where the
// 0 is not sent: a set whose output reports are numbered gets the bytes behind it as the report
// of that id, as long as it declares; one whose reports are not gets the report as it is. A
// count one short is whole only under Wine, for a numbered report; a refusal keeps its reason.
TEST_F(WinHid, AnOutputReportReachesTheSetAsThroughHidraw) {
    set->setCaps({64, 48, 64});
    std::vector<std::uint8_t> echo(48, 0);
    echo[1] = 0x01, echo[2] = 0x12, echo[3] = 0x09, echo[47] = 0x5A;
    std::vector<std::uint8_t> shifted(echo.begin() + 1, echo.end());
    shifted.push_back(0);
    const struct {
        std::vector<UCHAR> outputIds;
        bool wine;
        DWORD shortBy;
        std::vector<std::uint8_t> received;  // none: refused
        const char* fails;                   // what the failure says, or null
    } cases[] = {
        {{1}, false, 0, shifted, nullptr},
        {{1}, true, 0, shifted, nullptr},
        {{1}, false, 1, shifted, "went out short"},
        {{1}, true, 1, shifted, "went out short"},
        {{0}, false, 0, echo, nullptr},
        {{0}, true, 0, echo, nullptr},
        {{2}, false, 0, {}, "parameter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << int(c.outputIds[0]) << (c.wine ? ", Wine" : "") << ", short by " << c.shortBy);
        windows.interfaces[2].outputIds = c.outputIds;
        windows.wine = c.wine;
        windows.writtenShortBy = c.shortBy;
        auto device = backend->open("\\\\?\\hid#vid_1209&pid_0001&mi_00#pedals");
        ASSERT_NE(device, nullptr);
        set->clearExchanges();
        const HidResult r = device->writeOutput(echo.data(), echo.size(), 5000);
        if (c.fails == nullptr) EXPECT_TRUE(r) << r.reason();
        else EXPECT_NE(r.reason().find(c.fails), std::string::npos) << r.reason();
        const auto sent = set->exchanges();
        if (c.received.empty()) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].bytes, c.received);
        }
    }
}

// The set's own lock is per device, for every process and user of the machine: a second open
// of the same device cannot take it while the first holds it, and can once it is closed.
TEST_F(WinHid, TheSetsLockIsTheDevicesForEveryone) {
    const std::string path = "\\\\?\\hid#vid_1209&pid_0001&mi_00#pedals";
    auto first = backend->open(path);
    auto second = backend->open(path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(first->lock(true)) << first->lock(true).reason();
    const HidResult refused = second->lock(false);
    EXPECT_EQ(refused.error(), EWOULDBLOCK);
    EXPECT_NE(refused.reason().find("pid " + std::to_string(GetCurrentProcessId()) + ", zentrove"), std::string::npos)
        << refused.reason();
    first.reset();
    EXPECT_TRUE(second->lock(false));
}

// The set unplugged after each transfer of a connection, a settings read and a return to the
// factory calibration in turn: the session tells ENODEV with Windows' own words for it.
TEST_F(WinHid, UnplugAtEachExchangeIsTheDeviceNotConnected) {
    VirtualClock clock;
    set->setBlock(feature::kAddrUserBlock, SimulatedPedalSet::factoryCalibration());
    set->setCalibrationId(feature::kUserCalibration);
    const std::uint8_t manufacturing = set->manufacturingByte();
    int transfers = 0;
    {
        PedalSession s({*backend, clock, 0x00011209u, nullptr, nullptr, {}});
        set->clearExchanges();
        ASSERT_EQ(s.connect().result, PedalSession::Connected::Yes);
        ASSERT_TRUE(s.readSettings());
        ASSERT_TRUE(s.returnToFactory().switched);
        transfers = static_cast<int>(set->exchanges().size());
        s.close();
    }
    const std::string notConnected = win32::errorText(ERROR_DEVICE_NOT_CONNECTED);
    for (int n = 0; n < transfers; ++n) {
        set->setPlugged(true);
        set->setCalibrationId(feature::kUserCalibration);
        set->setManufacturingByte(manufacturing);  // as at the first run: the return gets marked
        SimulatedPedalSet::Faults faults;
        faults.unplugAfter = n;
        set->setFaults(faults);
        PedalSession s({*backend, clock, 0x00011209u, nullptr, nullptr, {}});
        const auto c = s.connect();
        HidResult first = c.transport;
        if (c.result == PedalSession::Connected::Yes) {
            if (first) first = s.readSettings();
            if (first) first = s.returnToFactory().transport;
        }
        EXPECT_EQ(first.error(), ENODEV) << n;
        EXPECT_EQ(first.reason(), notConnected) << n;
    }
}

TEST_F(WinHid, OverlappedReadsStopsAndTimeouts) {
    auto device = backend->open("\\\\?\\hid#vid_1209&pid_0001&mi_00#pedals");
    ASSERT_NE(device, nullptr);
    auto stream = device->openInputStream();
    ASSERT_NE(stream, nullptr);
    std::uint8_t buffer[128];
    std::size_t n = 0;
    auto readIn = [&](InputStream::Result& result) {
        return std::thread([&] { result = stream->read(buffer, sizeof buffer, n); });
    };
    auto waitInFlight = [&] {
        for (int i = 0; i < 2000 && !windows.readInFlight(); ++i) Sleep(1);
        ASSERT_TRUE(windows.readInFlight());
    };

    // A report completes the read in flight.
    InputStream::Result result = InputStream::Result::Failed;
    std::thread t = readIn(result);
    waitInFlight();
    windows.deliver({0x01, 0x22, 0x33});
    t.join();
    EXPECT_EQ(result, InputStream::Result::Report);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(buffer[1], 0x22);

    // Nothing queued: readQueued leaves its read in flight, for the class driver to complete
    // while the reader rests, and takes it once it has.
    EXPECT_EQ(stream->readQueued(buffer, sizeof buffer, n), InputStream::Result::Empty);
    EXPECT_TRUE(windows.readInFlight());
    EXPECT_EQ(stream->rest(1), InputStream::Result::Empty);
    windows.deliver({0x01, 0x44});
    EXPECT_EQ(stream->readQueued(buffer, sizeof buffer, n), InputStream::Result::Report);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(buffer[1], 0x44);

    // A stop ends the read in flight: cancelled, and waited for.
    t = readIn(result);
    waitInFlight();
    const int cancels = windows.cancels;
    stream->requestStop();
    t.join();
    EXPECT_EQ(result, InputStream::Result::Stopped);
    EXPECT_EQ(windows.cancels, cancels + 1);
    // Once stopped, a read does not start, even with a report ready.
    EXPECT_EQ(stream->read(buffer, sizeof buffer, n), InputStream::Result::Stopped);
    EXPECT_EQ(stream->waitForStop(), InputStream::Result::Stopped);

    // A read cancelled by the system (the device went) without a stop fails.
    auto other = device->openInputStream();
    t = std::thread([&] { result = other->read(buffer, sizeof buffer, n); });
    waitInFlight();
    {
        std::lock_guard lock(windows.mutex);
        windows.readError = ERROR_OPERATION_ABORTED;
        SetEvent(windows.pendingRead->hEvent);
    }
    t.join();
    EXPECT_EQ(result, InputStream::Result::Failed);

    // An output report the device does not take in time.
    windows.outputPends = true;
    const std::uint8_t report[31] = {};
    const HidResult w = device->writeOutput(report, sizeof report, 30);
    EXPECT_EQ(w.error(), ETIMEDOUT);
}

// Wine's own hid.dll and SetupAPI: its HID devices are a mouse and a keyboard, no controller.
TEST(WinHidSystem, EnumeratesWithoutAGameControllerAndOpensNothingMadeUp) {
    auto backend = makeWinHidBackend();
    EXPECT_TRUE(backend->enumerate().empty());
    EXPECT_EQ(backend->open("\\\\?\\hid#vid_1209&pid_0001#none"), nullptr);
}

// Wine's own DirectInput: no game controller, so the set's axes cannot be read, and why; twice,
// as the Games page asks again and again.
TEST(WinHidSystem, DirectInputReadsNoSetThatIsNotThere) {
    const auto api = makeSystemGameControllerApi();
    ASSERT_NE(api, nullptr);
    std::vector<GameControllerFacts> listed;
    std::string error;
    ASSERT_TRUE(api->list(listed, error)) << error;
    EXPECT_TRUE(listed.empty());
    for (int i = 0; i < 2; ++i) {
        std::vector<ControllerValue> axes{{"stale", 1, 0, 2}};
        EXPECT_FALSE(api->read(0x0001'1209, axes, error));
        EXPECT_TRUE(axes.empty());
        EXPECT_EQ(error, "DirectInput does not list the set among the game controllers");
    }
}

}  // namespace
}  // namespace zentrove
