#pragma once
// The panel's History page: the set's backups, newest first, listed again at each showing,
// connection and write; a chosen one written back, and the undo of this window's last write.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/files/Backups.h"
#include "app/window/SetConnection.h"
#include "app/window/SetWriter.h"
#include "platform/Window.h"
#include "view/CalibrationView.h"

namespace zentrove {

class HistoryPage {
public:
    // `stateHome`: where the backups are; none when empty.
    HistoryPage(Window& window, const SetConnection& set, SetWriter& writer, std::string stateHome);

    void list();
    // The page's part of a frame.
    void show(PanelInputs& in) const;
    // A click on the `row`th row shown; Up and Down from the chosen one (false: no list).
    void choose(std::int32_t row);
    bool chooseBy(int direction);
    bool canRestore() const;
    bool canUndo() const;  // also false where the target is another set's
    // The chosen row, after the user confirms; the undo without a question.
    void restoreChosen();
    void undo();

    // What the set ran on before this window's last write: the undo's target.
    void keepUndoTarget(const CalibrationBackup& before) { undoTarget_ = before; }
    // A set's settings were read: an undo goes only to the set its target was taken from.
    void connectedTo(const std::string& setName);

private:
    Window& window_;
    const SetConnection& set_;
    SetWriter& writer_;
    std::string stateHome_;
    std::vector<BackupFile> files_;  // the rows' files
    // Replaced, never changed, so that frames compare it by identity.
    std::shared_ptr<const std::vector<HistoryRow>> rows_;
    std::int32_t selected_ = -1;
    std::optional<CalibrationBackup> undoTarget_;
};

}  // namespace zentrove
