/*
 * Works out whether games read the pedals as they are set, and fills the inputs the page draws
 * from. tick() drives it before each frame: with a set connected, it examines the system when
 * asked to and reads the values again once kReadMs has passed. examine() writes the verdict,
 * decides whether the fix can be offered and ends in read(), which renews the values and rebuilds
 * the note. fix() ends in a new examination, so the verdict follows what it did.
 */
#include "app/window/GamesPage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>

#include "platform/Messages.h"
#include "doctor/ControllerDoctor.h"
#include "doctor/GamesRead.h"
#include "pedalset/DeadZones.h"
#include "pedalset/FeatureReport.h"

namespace zentrove {
namespace {

std::string capitalized(std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// -1 stands for no value. The sign is tested before rounding, so -0.3 gives -1 and not 0, while
// 49.6 gives 50.
std::int32_t whole(double percent) { return percent < 0 ? -1 : static_cast<std::int32_t>(std::lround(percent)); }

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : between) + p;
    return out;
}

// Each pedal's 16 bits in the input report, after its id byte.
const std::array<PedalField, kPedalCount>& pedalFields() {
    // The raw positions count the id byte and the fields do not, hence the minus 1: position 3
    // gives (3 - 1) * 8, bit 16. The order clutch, brake, gas must match the indexes that read()
    // uses for its pedals.
    static const std::array<PedalField, kPedalCount> fields = {PedalField{(input::kClutchRaw - 1) * 8, 16, kPedalNames[kClutch]},
                                                               PedalField{(input::kBrakeRaw - 1) * 8, 16, kPedalNames[kBrake]},
                                                               PedalField{(input::kGasRaw - 1) * 8, 16, kPedalNames[kGas]}};
    return fields;
}

// Whole sentences per pedal: a pedal's name inside a sentence changes with it in many languages.
std::string directInputMisses(int pedal) {
    switch (pedal) {
        case kClutch: return tr("DirectInput gives games no axis from the clutch's value");
        case kBrake: return tr("DirectInput gives games no axis from the brake's value");
        default: return tr("DirectInput gives games no axis from the gas's value");
    }
}

// Findings on other topics still count in the verdict but do not turn the fix on.
bool fixedBySession(const Finding& f) { return f.status == Finding::Status::Fix && (f.topic == "deadzone" || f.topic == "js"); }

}  // namespace

GamesPage::GamesPage(Clock& clock, const SetConnection& set, DoctorSystem games, std::uint32_t supportedIdentity, bool demo)
    : clock_(clock), set_(set), system_(std::move(games)), identity_(supportedIdentity), demo_(demo) {}

void GamesPage::tick(bool shown) {
    if (!shown) return;
    GamesInputs& g = games_;
    // Either the input stack alone will do, or the hid and controller sources together.
    const bool system = system_.inputs != nullptr || (system_.hid != nullptr && system_.controllers != nullptr);
    if (!system || !set_.connected()) {
        // Clearing everything also drops canCheck and canFix, so timed() turns false and no old
        // values remain on the page.
        g = {};
        if (demo_) {
            g.verdict = tr("Games do not see the demo set.");
            g.finding = tr("It lives in this program alone. With a real set, this page shows whether games read its "
                           "pedals as the screen does.");
        } else if (!system) {
            g.verdict = tr("What games read cannot be seen here.");
        } else {
            g.verdict = tr("Plug in the pedal set to see what games read.");
        }
        // A set that connects later is then examined at the first shown frame.
        examined_ = false;
        return;
    }
    // examine() ends in read(), which renews readAt_, so the next line does not normally read a
    // second time.
    if (!examined_) examine();
    if (clock_.now() - readAt_ >= kReadMs) read();
}

void GamesPage::examine() {
    GamesInputs& g = games_;
    DoctorReport report;
    examineSystem(identity_, system_, report);
    examined_ = true;
    const auto fixes = std::count_if(report.findings.begin(), report.findings.end(),
                                     [](const Finding& f) { return f.status == Finding::Status::Fix; });
    // The page explains only the first finding to fix, in the report's order; with three of them,
    // the verdict gives the number and the text names one.
    const auto first = std::find_if(report.findings.begin(), report.findings.end(),
                                    [](const Finding& f) { return f.status == Finding::Status::Fix; });
    if (first == report.findings.end()) {
        g.verdict = tr("Games read the pedals as set.");
        g.finding = tr("Nothing stands between the set and games: the table shows what they read now.");
    } else {
        g.verdict = fixes == 1 ? std::string(tr("Games may not read the pedals as set."))
                               : tr("Games may not read the pedals as set (%1 things).", fixes);
        // What it means for games, in words; what was found in detail is the doctor's.
        g.finding = capitalized(first->consequence.empty() ? first->text : first->consequence) + ".";
        // Appended, not added to a literal: GCC 12's -O3 warns falsely (-Wrestrict) on "..." + string&&.
        // TRANSLATORS: %1 is what to do, a phrase the doctor gives.
        if (!first->fix.empty()) g.finding.append("\n").append(tr("Fix: %1.", first->fix));
        g.finding.append("\n").append(fixes > 1 ? tr("`zentrove doctor` tells all %1 and what it found.", fixes)
                                                : std::string(tr("`zentrove doctor` tells what it found.")));
    }
    g.offersFix = system_.inputs != nullptr;
    g.canFix = g.offersFix && std::any_of(report.findings.begin(), report.findings.end(), fixedBySession);
    // Offered where the user may open the nodes as the fix does; else the page says why.
    fixBarred_.clear();
    // Tried only when there is something to fix. The call passes false where fix() leaves the
    // default, and the lines it gives become the reason shown when the fix is barred.
    if (std::vector<std::string> lines; g.canFix && !fixSession(*system_.inputs, identity_, lines, false)) {
        g.canFix = false;
        fixBarred_ = tr("Fix for this session cannot open the nodes: %1.", joined(lines, "; "));
    }
    g.canCheck = true;
    // Listed before read(), which uses it; the timed readings then reuse this list until the next
    // examination.
    if (system_.inputs != nullptr) hids_ = system_.inputs->find(identity_);
    read();
}

void GamesPage::read() {
    GamesInputs& g = games_;
    readAt_ = clock_.now();
    std::vector<std::string> problems;
    if (system_.inputs != nullptr) {
        const GamesRead read = readPedalsAsGames(*system_.inputs, hids_, identity_, pedalFields());
        g.byPedal = true;
        for (std::size_t i = 0; i < g.pedals.size(); ++i) {
            const PedalAsGamesRead& p = read.pedals[i];
            g.pedals[i] = {whole(p.event), whole(p.flat), whole(p.js)};
        }
        problems = read.problems;
    } else if (system_.controllers != nullptr) {
        std::string problem;
        const std::vector<AxisAsGamesRead> axes = axesAsGamesRead(*system_.controllers, identity_, problem);
        const std::vector<double> shares = pedalsFromAxes(axes, pedalFields());
        g.throughApi = true;
        // A share below 0 means that no axis was matched to the pedal. One match is enough for the
        // table by pedal; the pedals without one are named in the note.
        g.byPedal = std::any_of(shares.begin(), shares.end(), [](double s) { return s >= 0; });
        // Cleared first because the axes below are appended to it.
        g.values.clear();
        if (g.byPedal) {
            for (std::size_t i = 0; i < g.pedals.size(); ++i) {
                // This way of reading has no flat or js figure, so both get the -1 that whole()
                // gives for no value.
                g.pedals[i] = {whole(shares[i]), -1, -1};
                if (shares[i] < 0) problems.push_back(directInputMisses(static_cast<int>(i)));
            }
        } else {
            // Where the axes' places are not known, each axis by its name.
            for (const AxisAsGamesRead& a : axes) g.values += (g.values.empty() ? "" : ", ") + a.name + " " + std::to_string(whole(a.percent)) + " %";
            if (!g.values.empty()) g.values = tr("DirectInput gives games: %1.", g.values);
        }
        if (!problem.empty()) problems.push_back(problem);
    }
    // Built afresh at each reading, so messages do not pile up: "a" and "b" become "A; b.",
    // followed by the fix texts on lines of their own.
    g.note = capitalized(joined(problems, "; "));
    if (!g.note.empty()) g.note += ".";
    for (const std::string* more : {&fixBarred_, &fixNote_})
        if (!more->empty()) g.note += (g.note.empty() ? "" : "\n") + *more;
}

void GamesPage::fix() {
    if (!games_.canFix || system_.inputs == nullptr) return;
    std::vector<std::string> lines;
    const bool ok = fixSession(*system_.inputs, identity_, lines);
    // Set before examine(), whose closing read() copies it into the note. It stays there through
    // later readings until attempting() clears it.
    fixNote_ = ok ? tr("Fixed until the set is unplugged: %1.", joined(lines, "; ")) : tr("Not fixed: %1.", joined(lines, "; "));
    examine();
}

}  // namespace zentrove
