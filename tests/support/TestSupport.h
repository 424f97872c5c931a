#pragma once
// Shared test support: a block font with exact metrics; the headless dialog against a simulated
// pedal set in virtual time, with a user's gestures; queries of the set's exchange log; the
// worked example's block.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/window/MainWindow.h"
#include "platform/Clock.h"
#include "platform/DebugSink.h"
#include "platform/Font.h"
#include "platform/HeadlessWindow.h"
#include "pedalset/FeatureReport.h"
#include "simulator/SimulatedBackend.h"
#include "view/Layout.h"

namespace zentrove::test {

// Points on the screen's buttons, from the geometry the view draws and hit-tests them with.
constexpr Point centreOf(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
constexpr Point kApplyButton = centreOf(layout::buttonRect(layout::kApplyButtonTop));
constexpr Point kFactoryButton = centreOf(layout::buttonRect(layout::kFactoryButtonTop));

// Every glyph is a solid 5 x 10 block on an advance of 6: ascent 8, descent 2.
class BlockFont final : public Font {
public:
    BlockFont() : pixels_(50, 255) {
        glyph_ = {0, 8, 5, 10, 6, pixels_.data()};
        space_ = {0, 0, 0, 0, 6, nullptr};
    }
    int ascent() const override { return 8; }
    int descent() const override { return 2; }
    const GlyphImage& glyph(char32_t c) const override { return c == ' ' ? space_ : glyph_; }

private:
    std::vector<std::uint8_t> pixels_;
    GlyphImage glyph_, space_;
};

class BlockFontSource final : public FontSource {
public:
    std::shared_ptr<const Font> create(const std::string&, int) override { return std::make_shared<BlockFont>(); }
};

// What the tests look at inside the dialog, in this one place (the dialog's friend).
struct DialogProbe {
    using Dlg = MainWindow;
    static bool connected(const Dlg& d) { return d.connection().connected(); }
    static std::uint32_t applyTime(const Dlg& d) { return d.connection().appliedAt(); }
    static layout::ButtonStates buttonStates(const Dlg& d) { return d.buttonStates_; }
    static std::int32_t pressedButton(const Dlg& d) { return d.pressedButton_; }
    static CalibrationView& view(Dlg& d) { return d.view(); }
    static Editor& editor(Dlg& d) { return d.editor(); }
    static const PedalSession& session(const Dlg& d) { return d.connection().session(); }
    // What the next frame shows of the dialog and the set (the live values as of now).
    static FrameInputs shown(const Dlg& d) {
        FrameInputs in = d.frameInputs();
        in.axisPositions = session(d).live().axisPositions;
        return in;
    }
};

struct DialogFixture {
    VirtualClock clock;
    HeadlessWindow window{clock};
    SimulatedBackend backend;
    BlockFontSource fonts;
    RecordingDebugSink debug;
    bool paintSetUp = false;
    // Where backups go (a write needs one, or the user's word): a folder of the fixture's own,
    // removed with it, unless the test names another; none when empty.
    std::string ownStateHome = ownFolder();
    std::string stateHome = ownStateHome;
    std::string lockDir;    // where the dialog locks its set; none when empty
    std::string configHome;  // where profiles are kept; none when empty
    std::uint32_t supportedIdentity = SUPPORTED_VIDPID;
    DoctorSystem games;     // what games read the set through; none when empty
    std::unique_ptr<MainWindow> dlg;

    DialogFixture() {
        // Readers take every report that virtual time makes due before time moves on.
        clock.setAdvanceHook([this](std::uint32_t) { backend.settleAll(); });
    }
    ~DialogFixture() {
        dlg.reset();
        clock.setAdvanceHook(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(ownStateHome, ec);
    }
    static std::string ownFolder() {
        static std::atomic<int> made{0};
        return (std::filesystem::temp_directory_path() /
                ("zentrove-dialog-" + std::to_string(getpid()) + "-" + std::to_string(made++)))
            .string();
    }

    // Starts the dialog as the modal loop would: init, then the first paint. `hid` replaces the
    // simulated backend (e.g. the real hidraw one).
    void start(HidBackend* hid = nullptr, DebugSink* traffic = nullptr) {
        dlg = std::make_unique<MainWindow>(
            DialogPlatform{window, clock, hid != nullptr ? *hid : backend, fonts, debug, paintSetUp, traffic, nullptr,
                           stateHome, lockDir, supportedIdentity, nullptr, configHome, nullptr, games});
        window.attach(dlg.get());
        dlg->start();
        window.invalidate();
        window.pump();
    }
    // Started and connected to what is plugged in (the attempt, then the settings read).
    bool connect(HidBackend* hid = nullptr) {
        start(hid);
        window.runFor(2000);
        return connected();
    }

    // Inside the dialog (DialogProbe).
    bool connected() const { return DialogProbe::connected(*dlg); }
    std::uint32_t applyTime() const { return DialogProbe::applyTime(*dlg); }
    layout::ButtonStates buttonStates() const { return DialogProbe::buttonStates(*dlg); }
    std::int32_t pressedButton() const { return DialogProbe::pressedButton(*dlg); }
    CalibrationView& view() { return DialogProbe::view(*dlg); }
    // The screen's state; a test arranges it through the editor's own changes.
    Editor& editor() { return DialogProbe::editor(*dlg); }
    const PedalSession& session() const { return DialogProbe::session(*dlg); }
    FrameInputs shown() const { return DialogProbe::shown(*dlg); }
    LiveValues live() const { return session().live(); }
    ButtonLooks looks() { return view().buttonLooks(shown()); }

    // Gestures. A click moves there first and lets a frame pass, as a hand would.
    void click(int x, int y) {
        window.mouseMove(x, y, false);
        window.runFor(20);
        window.leftDown(x, y);
        window.leftUp(x, y);
    }
    // Presses at (x0, y0) and moves there held; the button stays down.
    void press(int x0, int y0, int x1, int y1) {
        window.mouseMove(x0, y0, false);
        window.leftDown(x0, y0);
        window.mouseMove(x1, y1, true);
    }
    // A whole drag, released where it ends.
    void drag(int x0, int y0, int x1, int y1) {
        press(x0, y0, x1, y1);
        window.leftUp(x1, y1);
    }

    // `set` unplugged and plugged in again, reconnected and its settings read.
    void unplugAndReplug(SimulatedPedalSet& set) {
        set.setPlugged(false);
        window.postDeviceChange();
        window.runFor(1000);
        set.setPlugged(true);
        window.postDeviceChange();
        window.runFor(1500);
    }

    // A supported set sending a report every 10 ms of virtual time.
    std::shared_ptr<SimulatedPedalSet> plugPedals(const std::string& path = "sim:/pedals0") {
        auto set = backend.addPedalSet(SUPPORTED_VIDPID, path);
        set->setReportTiming(&clock, 10, false);
        return set;
    }
};

// Exchanges of a kind ('S' set, 'G' get, 'O' output) in the set's log, optionally of one
// command and payload byte.
inline int countExchanges(const SimulatedPedalSet& set, char kind, int command = -1, int payload = -1) {
    int n = 0;
    for (const auto& e : set.exchanges())
        n += e.kind == kind && (command < 0 || e.command == command) &&
             (payload < 0 || e.bytes[feature::kPayload] == payload);
    return n;
}

// The set's log as commands and payload bytes ("03 01") and reads ("get").
inline std::vector<std::string> commandTrace(const SimulatedPedalSet& set) {
    std::vector<std::string> out;
    for (const auto& e : set.exchanges()) {
        char buf[16];
        if (e.kind == 'S') std::snprintf(buf, sizeof buf, "%02X %02X", e.command, e.bytes[feature::kPayload]);
        else if (e.kind == 'G') std::snprintf(buf, sizeof buf, "get");
        else std::snprintf(buf, sizeof buf, "output");
        out.push_back(buf);
    }
    return out;
}

// The block of the worked example of the settings read (scales 2.0; factory brake scale 2.0):
// axis limits 500/35767, 3362/37767, 500/34767; dead zones 3716, 929, 0, 3276, 2294, 573.
inline CalibrationBlock workedExample() {
    using B = CalibrationBlock;
    CalibrationBlock b;
    b.setF32(B::kClutchScale, 2.0f);
    b.setU16(B::kClutchMinimum, 1000);
    b.setU16(B::kClutchBeginning, 500);
    b.setU16(B::kClutchEnd, 2000);
    b.setF32(B::kBrakeScale, 2.0f);
    b.setU16(B::kBrakeMinimum, 5000);
    b.setU16(B::kBrakeBeginning, 50);
    b.setF32(B::kGasScale, 2.0f);
    b.setU16(B::kGasMinimum, 800);
    b.setU16(B::kGasBeginning, 300);
    b.setU16(B::kGasEnd, 1200);
    return b;
}

// Blocks a set can hold: 16-bit raw travel, dead zones within it, any bytes elsewhere.
inline CalibrationBlock generatedBlock(std::mt19937& rng, float& factoryBrakeScale) {
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto fraction = [&rng] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); };
    using B = CalibrationBlock;
    CalibrationBlock b;
    for (auto& byte : b.bytes) byte = static_cast<std::uint8_t>(pick(0, 255));
    b.setU8(B::kBrakeForce, static_cast<std::uint8_t>(pick(0, 100)));
    for (const TwoEndedAxis& a : kTwoEndedAxes) {
        const int working = pick(500, 45000);
        const int beginning = pick(0, 8000), end = pick(0, 8000);
        b.setU16(a.beginning, static_cast<std::uint16_t>(beginning));
        b.setU16(a.end, static_cast<std::uint16_t>(end));
        b.setU16(a.minimum, static_cast<std::uint16_t>(beginning + pick(0, 65535 - working - beginning - end)));
        b.setF32(a.scale, 65535.0f / (static_cast<float>(working) + fraction()));
    }
    // The brake's travel is about its factory span, of which the beginning is a part.
    const int factorySpan = pick(5000, 60000);
    factoryBrakeScale = 65535.0f / (static_cast<float>(factorySpan) + fraction());
    const int perMille = pick(0, 1000);
    const int working = std::max(500, factorySpan * (1000 - perMille) / 1000 + pick(-500, 500));
    b.setU16(B::kBrakeBeginning, static_cast<std::uint16_t>(perMille));
    b.setU16(B::kBrakeMinimum, static_cast<std::uint16_t>(factorySpan * perMille / 1000 + pick(0, 65535 - factorySpan - 500)));
    b.setF32(B::kBrakeScale, 65535.0f / (static_cast<float>(working) + fraction()));
    return b;
}

// What the process holds open (files, handles) and its threads, for checking that nothing is
// left behind: /proc on Linux, the process's handle count and a thread snapshot on Windows.
int openHandleCount();
int threadCount();

}  // namespace zentrove::test
