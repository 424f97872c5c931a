/*
 * Lists the attached controllers, marks those that could be the pedal set, and keeps the USB ids
 * of the one the user picks. list() fills found_ and rows_ in the same order, so one index serves
 * both; selected_ is such an index, or -1 for none. Clicks and arrow keys lead to chosen(), which
 * sets selection, scroll position and note together. useChosen() then asks, saves the ids and
 * hands them to the use_ callback, while show() just copies the state into a frame's inputs.
 */
#include "app/window/SetsPage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "app/cli/ConfigFile.h"
#include "app/window/Title.h"
#include "pedalset/SettingsReport.h"
#include "platform/Messages.h"
#include "platform/Printable.h"
#include "platform/SystemHelp.h"
#include "view/Layout.h"

namespace zentrove {
namespace {

std::string accessText(int error) {
    if (error == EACCES || error == EPERM) return tr("no permission to open it");
    if (error == EBUSY) return tr("held by another program");
    return tr("cannot be opened (%1)", std::strerror(error));
}

}  // namespace

SetsPage::SetsPage(Window& window, HidBackend& hid, const std::uint32_t& supported, std::string configHome,
                   std::function<void(std::uint32_t)> use)
    : window_(window), hid_(hid), supported_(supported), configHome_(std::move(configHome)), use_(std::move(use)) {}

void SetsPage::list() {
    // The chosen controller stays chosen while it is there.
    const std::string chosenPath = selected_ >= 0 ? found_[static_cast<std::size_t>(selected_)].path : std::string();
    // The path had to be read first, since selected_ points into the old list. If the chosen
    // controller was at 2 and one before it is unplugged, its path finds it again at 1.
    found_ = hid_.enumerate();
    // Built as a new vector and swapped in whole, so a frame still holding the old rows is not
    // disturbed.
    auto rows = std::make_shared<std::vector<SetRow>>();
    std::int32_t again = -1;
    for (const HidDeviceInfo& d : found_) {
        SetRow r;
        r.name = printable(d.name);
        r.ids = usbIds(d.productIdentity);
        const bool declares = declaresSettingsReport(d);
        if (d.productIdentity == supported_) r.mark = tr("the supported pedal set");
        else if (declares) r.mark = tr("declares the pedal set's settings report");
        else r.mark = tr("not a pedal set: no settings report 0xF2 of 64 bytes");
        // The supported set is left out because it is already the one in use.
        r.choosable = declares && d.productIdentity != supported_;
        // What stands in the way of using it; of no matter for a controller that is no set.
        if (d.accessError != 0 && (r.choosable || d.productIdentity == supported_)) {
            r.mark += "; ";
            r.mark += accessText(d.accessError);
        }
        // A chosen controller that has since become the supported one is no longer choosable, so
        // its selection is dropped here.
        if (r.choosable && d.path == chosenPath) again = static_cast<std::int32_t>(rows->size());
        rows->push_back(std::move(r));
    }
    rows_ = std::move(rows);
    // Pulls the scroll position back when the list shrinks: if five rows fit, 7 rows and a top_ of
    // 4 give min(4, 2) = 2.
    top_ = std::min(top_, std::max(0, static_cast<std::int32_t>(rows_->size()) - layout::kSetRows));
    // After useChosen() the note tells what was kept. chosen(-1) would replace it with the general
    // advice, so in that case only the selection is cleared.
    if (again >= 0 || !kept_) chosen(again);
    else selected_ = -1;
}

void SetsPage::show(SetsInputs& in) const {
    in.rows = rows_;
    in.selected = selected_;
    in.top = top_;
    in.note = note_;
    in.canUse = canUse();
}

// A selection is enough to test, as the callers of chosen() pass only choosable rows or -1.
bool SetsPage::canUse() const { return selected_ >= 0 && !configHome_.empty(); }

// Takes an index into the whole list, not a shown row. If five rows fit, index 7 with top_ at 0
// scrolls to 7 - 5 + 1 = 3.
void SetsPage::chosen(std::int32_t index) {
    selected_ = index;
    kept_ = false;
    if (selected_ < 0) {
        const bool any = rows_ && std::any_of(rows_->begin(), rows_->end(), [](const SetRow& r) { return r.choosable; });
        note_ = any ? tr("Choose your pedal set among those that declare its settings report. Only their report "
                         "descriptors were read: nothing was sent to any of them.")
                    : tr("No controller declares the pedal set's settings report (feature report 0xF2 of 64 bytes). "
                         "Plug in the pedal set; the list follows.");
        return;
    }
    // Scrolled so that the chosen row is shown.
    top_ = std::clamp(top_, selected_ - layout::kSetRows + 1, selected_);
    const HidDeviceInfo& d = found_[static_cast<std::size_t>(selected_)];
    note_ = configHome_.empty() ? tr("There is no config folder to keep the set's USB ids in.")
                                : tr("Use this set... keeps %1 in %2, which the command line reads too, and connects "
                                     "to it.",
                                     usbIds(d.productIdentity), configFilePath(configHome_));
    if (d.accessError == EACCES || d.accessError == EPERM) {
        note_ += '\n';
        note_ += tr("This user may not open it: %1.", permissionHelp());
    }
}

// A click below the last row or on a row that is not choosable leaves the selection as it was.
void SetsPage::choose(std::int32_t row) {
    if (!rows_) return;
    const std::int32_t at = top_ + row;
    if (at >= 0 && at < static_cast<std::int32_t>(rows_->size()) && (*rows_)[static_cast<std::size_t>(at)].choosable) chosen(at);
}

bool SetsPage::chooseBy(int direction) {
    if (!rows_) return false;
    const auto count = static_cast<std::int32_t>(rows_->size());
    // With nothing chosen the search starts just outside the list, so Down tries row 0 first and
    // Up tries the last row. Where no choosable row follows, the selection stays and the key still
    // counts as taken.
    const std::int32_t from = selected_ >= 0 ? selected_ : direction > 0 ? -1 : count;
    for (std::int32_t i = from + direction; i >= 0 && i < count; i += direction)
        if ((*rows_)[static_cast<std::size_t>(i)].choosable) {
            chosen(i);
            break;
        }
    return true;
}

void SetsPage::useChosen() {
    if (!canUse()) return;
    // A copy, because a new listing replaces found_ and would leave a reference dangling.
    const HidDeviceInfo d = found_[static_cast<std::size_t>(selected_)];
    const std::string ids = usbIds(d.productIdentity), path = configFilePath(configHome_);
    const std::string question =
        tr("Use \"%1\" (%2) as the pedal set?\n\nIts USB ids are kept in %3, and from now on the window and the command "
           "line look for them. The window then connects to it: it reads the set's settings from it, and Apply, Reset "
           "to Factory and a restore write into its memory.\nA device that is not such a pedal set could be harmed by "
           "these writes.",
           printable(d.name), ids, path);
    if (window_.ask(question, kTitle, {tr("Use this set"), tr("Cancel")}) != 0) return;
    std::string error;
    // Saved before anything else changes: on failure the selection and note stay and use_ is not
    // called.
    if (!saveConfiguredDevice(configHome_, d.productIdentity, error)) {
        window_.messageBox(tr("ERROR: The set's USB ids could not be kept: %1.\nNothing was changed.", error), kTitle,
                           MessageIcon::Error);
        return;
    }
    note_ = tr("Kept device = %1 in %2. Connecting to the set...", ids, path);
    // Set before use_ is called, so that a listing it brings about already leaves the new note
    // alone.
    kept_ = true;
    use_(d.productIdentity);
}

}  // namespace zentrove
