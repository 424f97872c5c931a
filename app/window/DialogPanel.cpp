// The panel beside the screen: the set's backups, newest first, a chosen one written back, and
// the undo of this window's last write. Every write goes through the one write to the set, with
// its own backup first, so an undo can itself be undone.
#include <cstdio>
#include <memory>
#include <utility>

#include "app/window/MainWindow.h"
#include "pedalset/DeadZoneRule.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

// "2026-12-16T01:23:45Z" as "2026-12-16 01:23:45 UTC".
std::string shownTime(std::string time) {
    if (time.size() == 20 && time[10] == 'T' && time[19] == 'Z') {
        time[10] = ' ';
        time.replace(19, 1, " UTC");
    }
    return time;
}

HistoryRow rowOf(const BackupFile& f) {
    HistoryRow r;
    if (!f.backup) {
        r.time = "damaged backup";
        r.values = f.path.substr(f.path.find_last_of('/') + 1);
        return r;
    }
    r.time = shownTime(f.backup->time);
    // Written while the clock ran ahead, or planted: the time cannot be right. Said in the room
    // of the seconds and the zone, so that the row keeps its width.
    if (f.future && r.time.size() == 23) r.time = r.time.substr(0, 16) + " future";
    r.kind = f.backup->calibrationId == 1 ? "user" : "factory";
    r.choosable = f.warning.empty();
    // The dead zones on a line of their own: the line is as wide as the panel.
    r.values = r.choosable ? describeDeadZones(*f.backup) : "cannot be checked: no checksum";
    r.force = "force " + std::to_string(f.backup->block.u8(CalibrationBlock::kBrakeForce));
    return r;
}

}  // namespace

void MainWindow::togglePanel() {
    panel_.open = !panel_.open;
    if (!panel_.open) guideLeave();
    if (panel_.open) showPage(panel_.page);
    const int width = layout::kScreenWidth + (panel_.open ? layout::kPanelWidth : 0);
    p_.window.setClientSize(width, layout::kScreenHeight);
    if (view_.isSetUp()) view_.resizeFrame(width, layout::kScreenHeight);
    panel_.hovered = view_.panelControlAt(pointerX_, pointerY_, frameInputs());
}

void MainWindow::listHistory() {
    panel_.selected = -1;
    historyFiles_.clear();
    panel_.history = nullptr;
    if (!session_.found() || p_.stateHome.empty()) return;
    historyFiles_ = scanBackups(backupFolder(p_.stateHome, setName(session_)));
    auto rows = std::make_shared<std::vector<HistoryRow>>();
    for (const BackupFile& f : historyFiles_) rows->push_back(rowOf(f));
    panel_.history = std::move(rows);
}

void MainWindow::panelPointer(int x, int y) {
    const FrameInputs in = frameInputs();
    panel_.hovered = view_.panelControlAt(x, y, in);
    if (CalibrationView::panelControlEnabled(in.panel, panel_.hovered)) p_.window.setCursor(CursorShape::Hand);
}

void MainWindow::panelClick(std::int32_t control) {
    using namespace layout;
    if (const auto action = actionForControl(control)) perform(*action);
    else if (control >= kProfileRowControl) chooseProfile(panel_.profileTop + control - kProfileRowControl);
    else if (control >= kRowControl && panel_.history) {
        const auto i = static_cast<std::size_t>(control - kRowControl);
        if (i < panel_.history->size() && (*panel_.history)[i].choosable) panel_.selected = static_cast<std::int32_t>(i);
    }
}

void MainWindow::restoreChosen() {
    if (!frameInputs().panel.canRestore) return;
    const CalibrationBackup backup = *historyFiles_[static_cast<std::size_t>(panel_.selected)].backup;
    const HistoryRow& row = (*panel_.history)[static_cast<std::size_t>(panel_.selected)];
    std::string question = "Write the backup of " + row.time + " (" + row.kind + " calibration) to the pedal set?\n" +
                           row.values + "  " + row.force + "\nWhat the set runs on now is backed up first.";
    // A calibration is one set's own: on another, its pedals read wrongly.
    if (backup.serial != connectedSet_)
        question = "This backup is of the pedal set " + backup.serial + ", not of this one (" + connectedSet_ +
                   "): its calibration may make this set read its pedals wrongly.\n" + question;
    if (p_.window.ask(question, kTitle, {"Restore", "Cancel"}) != 0) return;
    restore(backup);
}

void MainWindow::undoLastWrite() {
    if (!frameInputs().panel.canUndo) return;  // also when the target is another set's
    const CalibrationBackup backup = *beforeLastWrite_;
    restore(backup);
}

void MainWindow::restore(const CalibrationBackup& backup) {
    const SetWriteRequest r = writeRequest(restoreRequest(backup));
    if (r.kind == SetWriteRequest::Kind::Block)
        if (const std::string problem = blockProblem(backup.block, session_.probe().factoryBrakeScale); !problem.empty()) {
            p_.window.messageBox("ERROR: The backup's calibration makes no sense for this pedal set: " + problem +
                                     ".\nNothing was written.",
                                 kTitle, MessageIcon::Error);
            return;
        }
    if (!maySetBeWritten()) return;
    const SetWriteOutcome o = write(r);
    if (!writeRan(o)) return;
    // The screen shows what the set runs on now, whatever it was before.
    takeSettings();
    editor_.forgetEdits();
    if (const char* text = notTakenText(r.kind, o)) {
        // The set runs on what it ran on: nothing claims success.
        p_.window.messageBox(text, kTitle, MessageIcon::Error);
        return;
    }
    if (!o.done(r.kind)) p_.window.messageBox("Failed to write calibration!", kTitle, MessageIcon::None);
    applyTime_ = p_.clock.now();
}

}  // namespace zentrove
