// The panel's Games page: whether games read the pedals as set. The doctor's verdict in a line
// with the first thing to fix in words and what fixes it (doctor/Doctor.h on Linux,
// doctor/ControllerDoctor.h on Windows); what games read of each pedal now (doctor/GamesRead.h:
// the event node, with the kernel's flat, the js node) or of each axis (DirectInput); and on
// Linux the per-plug fix of the kernel's flat and joydev's band.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/window/MainWindow.h"
#include "doctor/ControllerDoctor.h"
#include "doctor/GamesRead.h"
#include "pedalset/DeadZones.h"
#include "pedalset/FeatureReport.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

// An empty string comes back as it is, since there is no first letter to write. The cast is needed
// because toupper is undefined for a negative char, such as a byte of a UTF-8 letter.
std::string capitalized(std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// A negative percentage stands for no reading and stays one: -0.2 gives -1, where rounding alone
// would turn it into a reading of 0. Others round to the nearest, so 49.6 gives 50.
std::int32_t whole(double percent) { return percent < 0 ? -1 : static_cast<std::int32_t>(std::lround(percent)); }

// The separator goes before each part once there is text: "a" and "b" with "; " give "a; b", and
// no parts give an empty string.
std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : between) + p;
    return out;
}

// Each pedal's 16 bits in the input report, after its id byte.
const std::array<PedalField, kPedalCount>& pedalFields() {
    // The input offsets count the id byte and the fields' bit positions do not: a value at byte 3
    // starts at bit (3 - 1) * 8 = 16. The order clutch, brake, gas must stay, as gamesRead matches
    // results to pedals by index.
    static const std::array<PedalField, kPedalCount> fields = {PedalField{(input::kClutchRaw - 1) * 8, 16, kPedalNames[kClutch]},
                                                               PedalField{(input::kBrakeRaw - 1) * 8, 16, kPedalNames[kBrake]},
                                                               PedalField{(input::kGasRaw - 1) * 8, 16, kPedalNames[kGas]}};
    return fields;
}

// Decides whether the page's fix can be pressed: a finding on another topic still counts in the
// verdict but does not enable it.
bool fixedBySession(const Finding& f) { return f.status == Finding::Status::Fix && (f.topic == "deadzone" || f.topic == "js"); }

}  // namespace

bool MainWindow::gamesTimed() const {
    return panel_.open && panel_.page == layout::kGamesPage && connected_ && panel_.games.canCheck;
}

// Does nothing while the page is hidden. With a set connected, it examines the system once per
// connection, then only repeats the reading every kGamesReadMs.
void MainWindow::gamesTick() {
    if (!panel_.open || panel_.page != layout::kGamesPage) return;
    GamesInputs& g = panel_.games;
    // Either source will do, but the second needs both the HID access and the controllers.
    const bool system = p_.games.inputs != nullptr || (p_.games.hid != nullptr && p_.games.controllers != nullptr);
    if (!system || !connected_) {
        // Readings and offers of a set that went must not stay on the page.
        g = {};
        if (p_.togglePlug) {
            g.verdict = "Games do not see the demo set.";
            g.finding = "It lives in this program alone. With a real set, this page shows whether games read its "
                        "pedals as the screen does.";
        } else if (!system) {
            g.verdict = "What games read cannot be seen here.";
        } else {
            g.verdict = "Plug in the pedal set to see what games read.";
        }
        // The next tick with a set connected then examines anew.
        gamesExamined_ = false;
        return;
    }
    // The examination ends with a reading that stamps gamesReadAt_, so the interval below counts
    // from it.
    if (!gamesExamined_) gamesExamine();
    if (p_.clock.now() - gamesReadAt_ >= kGamesReadMs) gamesRead();
}

void MainWindow::gamesExamine() {
    GamesInputs& g = panel_.games;
    DoctorReport report;
    examineSystem(p_.supportedIdentity, p_.games, report);
    gamesExamined_ = true;
    const auto fixes = std::count_if(report.findings.begin(), report.findings.end(),
                                     [](const Finding& f) { return f.status == Finding::Status::Fix; });
    const auto first = std::find_if(report.findings.begin(), report.findings.end(),
                                    [](const Finding& f) { return f.status == Finding::Status::Fix; });
    if (first == report.findings.end()) {
        g.verdict = "Games read the pedals as set.";
        g.finding = "Nothing stands between the set and games: the table shows what they read now.";
    } else {
        // The count is told only from two on: three fixes give "(3 things)", though the page
        // describes just the first.
        g.verdict = fixes == 1 ? "Games may not read the pedals as set." : "Games may not read the pedals as set (" +
                                                                               std::to_string(fixes) + " things).";
        // What it means for games, in words; what was found in detail is the doctor's.
        g.finding = capitalized(first->consequence.empty() ? first->text : first->consequence) + ".";
        if (!first->fix.empty()) g.finding += "\nFix: " + first->fix + ".";
        g.finding += fixes > 1 ? "\n`zentrove doctor` tells all " + std::to_string(fixes) + " and what it found."
                               : "\n`zentrove doctor` tells what it found.";
    }
    g.offersFix = p_.games.inputs != nullptr;
    g.canFix = g.offersFix && std::any_of(report.findings.begin(), report.findings.end(), fixedBySession);
    // Offered where the user may open the nodes as the fix does; else the page says why.
    gamesFixBarred_.clear();
    // A trial of the fix, run only when something is fixable, which also means inputs is not null.
    // On failure, lines holds the reasons shown to the user.
    if (std::vector<std::string> lines; g.canFix && !fixSession(*p_.games.inputs, p_.supportedIdentity, lines, false)) {
        g.canFix = false;
        gamesFixBarred_ = "Fix for this session cannot open the nodes: " + joined(lines, "; ") + ".";
    }
    g.canCheck = true;
    // Kept so that the repeated readings need not search for the set's nodes each time.
    if (p_.games.inputs != nullptr) gamesHids_ = p_.games.inputs->find(p_.supportedIdentity);
    // Comes last, because the reading puts gamesFixBarred_ into the note.
    gamesRead();
}

void MainWindow::gamesRead() {
    GamesInputs& g = panel_.games;
    gamesReadAt_ = p_.clock.now();
    std::vector<std::string> problems;
    if (p_.games.inputs != nullptr) {
        const GamesRead read = readPedalsAsGames(*p_.games.inputs, gamesHids_, p_.supportedIdentity, pedalFields());
        g.byPedal = true;
        for (std::size_t i = 0; i < g.pedals.size(); ++i) {
            const PedalAsGamesRead& p = read.pedals[i];
            g.pedals[i] = {whole(p.event), whole(p.flat), whole(p.js)};
        }
        problems = read.problems;
    } else if (p_.games.controllers != nullptr) {
        std::string problem;
        const std::vector<AxisAsGamesRead> axes = axesAsGamesRead(*p_.games.controllers, p_.supportedIdentity, problem);
        const std::vector<double> shares = pedalsFromAxes(axes, pedalFields());
        g.throughApi = true;
        // One pedal matched to an axis is enough for the table; those without one are then named
        // as problems.
        g.byPedal = std::any_of(shares.begin(), shares.end(), [](double s) { return s >= 0; });
        // The text is built by appending, so without this each reading would add to the last.
        g.values.clear();
        if (g.byPedal) {
            for (std::size_t i = 0; i < g.pedals.size(); ++i) {
                // This source gives one value per pedal; the -1s mark the flat and js values as
                // absent.
                g.pedals[i] = {whole(shares[i]), -1, -1};
                if (shares[i] < 0) problems.push_back("DirectInput gives games no axis from the " + pedalFields()[i].name + "'s value");
            }
        } else {
            // Where the axes' places are not known, each axis by its name.
            for (const AxisAsGamesRead& a : axes) g.values += (g.values.empty() ? "" : ", ") + a.name + " " + std::to_string(whole(a.percent)) + " %";
            if (!g.values.empty()) g.values = "DirectInput gives games: " + g.values + ".";
        }
        if (!problem.empty()) problems.push_back(problem);
    }
    // The note is rebuilt at each reading, so the reasons kept from the examination and the last
    // fix are added again below.
    g.note = capitalized(joined(problems, "; "));
    if (!g.note.empty()) g.note += ".";
    for (const std::string* more : {&gamesFixBarred_, &gamesFixNote_})
        if (!more->empty()) g.note += (g.note.empty() ? "" : "\n") + *more;
}

void MainWindow::gamesFix() {
    if (!panel_.games.canFix || p_.games.inputs == nullptr) return;
    std::vector<std::string> lines;
    const bool ok = fixSession(*p_.games.inputs, p_.supportedIdentity, lines);
    // Set before the examination, whose closing reading shows it. The examination also decides
    // anew whether anything is left to fix.
    gamesFixNote_ = (ok ? "Fixed until the set is unplugged: " : "Not fixed: ") + joined(lines, "; ") + ".";
    gamesExamine();
}

}  // namespace zentrove
