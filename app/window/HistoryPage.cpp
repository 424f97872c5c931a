// Every write of the History page goes through the one write to the set, with its own backup
// first, so an undo can itself be undone.
#include "app/window/HistoryPage.h"

#include <algorithm>
#include <utility>

#include "platform/Messages.h"
#include "app/window/Title.h"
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
        r.time = tr("damaged backup");
        r.values = f.path.substr(f.path.find_last_of('/') + 1);
        return r;
    }
    r.time = shownTime(f.backup->time);
    // Written while the clock ran ahead, or planted: the time cannot be right. Said in the room
    // of the seconds and the zone, so that the row keeps its width.
    // TRANSLATORS: in place of " 01:23 UTC" after a backup's date and minute: keep it short.
    if (f.future && r.time.size() == 23) r.time = r.time.substr(0, 16) + tr(" future");
    r.kind = f.backup->calibrationId == 1 ? trc("calibration", "user") : trc("calibration", "factory");
    r.choosable = f.warning.empty();
    // The dead zones on a line of their own: the line is as wide as the panel.
    r.values = r.choosable ? describeDeadZones(*f.backup) : tr("cannot be checked: no checksum");
    // TRANSLATORS: the brake force, a number, in a list of backups or profiles.
    r.force = tr("force %1", f.backup->block.u8(CalibrationBlock::kBrakeForce));
    return r;
}

}  // namespace

HistoryPage::HistoryPage(Window& window, const SetConnection& set, SetWriter& writer, std::string stateHome)
    : window_(window), set_(set), writer_(writer), stateHome_(std::move(stateHome)) {}

void HistoryPage::list() {
    selected_ = -1;
    files_.clear();
    rows_ = nullptr;
    if (!set_.session().found() || stateHome_.empty()) return;
    files_ = scanBackups(backupFolder(stateHome_, setName(set_.session())));
    auto rows = std::make_shared<std::vector<HistoryRow>>();
    for (const BackupFile& f : files_) rows->push_back(rowOf(f));
    rows_ = std::move(rows);
}

void HistoryPage::show(PanelInputs& in) const {
    in.history = rows_;
    in.selected = selected_;
    in.canRestore = canRestore();
    in.canUndo = canUndo();
}

bool HistoryPage::canRestore() const { return set_.connected() && selected_ >= 0; }

bool HistoryPage::canUndo() const {
    return set_.connected() && undoTarget_ && undoTarget_->serial == set_.setName();
}

void HistoryPage::choose(std::int32_t row) {
    if (!rows_) return;
    const auto i = static_cast<std::size_t>(row);
    if (i < rows_->size() && (*rows_)[i].choosable) selected_ = row;
}

bool HistoryPage::chooseBy(int direction) {
    if (!rows_) return false;
    const auto& rows = *rows_;
    const int count = std::min(static_cast<int>(rows.size()), layout::kHistoryRows);
    for (int i = selected_ + direction; i >= 0 && i < count; i += direction)
        if (rows[static_cast<std::size_t>(i)].choosable) {
            selected_ = i;
            break;
        }
    return true;
}

void HistoryPage::connectedTo(const std::string& setName) {
    if (undoTarget_ && undoTarget_->serial != setName) undoTarget_.reset();
}

void HistoryPage::restoreChosen() {
    if (!canRestore()) return;
    const CalibrationBackup backup = *files_[static_cast<std::size_t>(selected_)].backup;
    const HistoryRow& row = (*rows_)[static_cast<std::size_t>(selected_)];
    const std::string& connected = set_.setName();
    // TRANSLATORS: %1 is the backup's time, %2 its dead zones, %3 its brake force ("force 60").
    std::string question = backup.calibrationId == 1
                               ? tr("Write the backup of %1 (user calibration) to the pedal set?\n%2  %3\n"
                                    "What the set runs on now is backed up first.", row.time, row.values, row.force)
                               : tr("Write the backup of %1 (factory calibration) to the pedal set?\n%2  %3\n"
                                    "What the set runs on now is backed up first.", row.time, row.values, row.force);
    // A calibration is one set's own: on another, its pedals read wrongly.
    if (backup.serial != connected)
        question = tr("This backup is of the pedal set %1, not of this one (%2): its calibration may make this set "
                      "read its pedals wrongly.", backup.serial, connected) + "\n" + question;
    if (window_.ask(question, tr(kTitle), {tr("Restore"), tr("Cancel")}) != 0) return;
    writer_.restore(backup);
}

void HistoryPage::undo() {
    if (!canUndo()) return;
    const CalibrationBackup backup = *undoTarget_;
    writer_.restore(backup);
}

}  // namespace zentrove
