/*
 * Plays the window's side of the conversation with an attached handler, on a clock that moves only
 * when told to. Injected input calls the handler directly, while device changes, wakes and
 * repaints are counted or flagged and wait for a pump. Most input methods pump afterwards, so work
 * the handler queued in response is done before they return. Calls coming back from the handler
 * are stored, and dialogs are answered from lists filled beforehand.
 */
#include "platform/HeadlessWindow.h"

#include "platform/Presenting.h"

namespace zentrove {

HeadlessWindow::HeadlessWindow(VirtualClock& clock, int clientWidth, int clientHeight)
    : clock_(clock), width_(clientWidth), height_(clientHeight) {}

Rect HeadlessWindow::windowRect() const {
    // The title bar takes the place of a top border, so the height gains one border and the width
    // two: a 764 by 388 client area gives 100, 80, 872, 502.
    return {kFrameLeft, kFrameTop, kFrameLeft + width_ + 2 * kBorder,
            kFrameTop + kTitleBar + height_ + kBorder};
}

Point HeadlessWindow::clientOrigin() const { return {kFrameLeft + kBorder, kFrameTop + kTitleBar}; }

void HeadlessWindow::present(const Raster& frame) {
    lastFrame_ = frame;
    ++frames_;
}

// Only the changed rectangles are taken, as a real window uploads them: a frame that changed
// outside them shows here as it would on a screen.
void HeadlessWindow::presentChanged(const Raster& frame, const std::vector<Rect>& changed) {
    // Areas can be copied only between frames of one size, so the first frame or a resized one is
    // taken whole; it still counts as partial below.
    if (lastFrame_.width != frame.width || lastFrame_.height != frame.height) {
        present(frame);
    } else {
        for (const Rect& r : changed) copyArea(frame, r, lastFrame_);
        ++frames_;
    }
    ++partialFrames_;
    lastChanged_ = changed;
}

void HeadlessWindow::drawIcon(const Raster&, int x, int y) {
    ++iconDraws_;
    lastIconPos_ = {x, y};
}

void HeadlessWindow::messageBox(std::string_view text, std::string_view caption, MessageIcon icon) {
    boxes_.push_back({std::string(text), std::string(caption), icon});
}

int HeadlessWindow::ask(std::string_view text, std::string_view caption, const std::vector<std::string>& buttons) {
    questions_.push_back({std::string(text), std::string(caption), buttons});
    // The question is recorded even when no answer is left.
    if (answers_.empty()) return -1;
    const int answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
}

FileChoice HeadlessWindow::chooseFile(const FileQuestion& question) {
    fileQuestions_.push_back(question);
    if (fileChoices_.empty()) return {};
    FileChoice choice = std::move(fileChoices_.front());
    fileChoices_.erase(fileChoices_.begin());
    return choice;
}

void HeadlessWindow::pump() {
    if (handler_ == nullptr || ended_) return;
    while (deviceChanges_.load() > 0 && !ended_) {
        // Counted down before the call, so a change posted by the handler itself is delivered in
        // this same loop.
        deviceChanges_.fetch_sub(1);
        handler_->devicesChanged();
    }
    while (wakes_.load() > 0 && !ended_) {
        wakes_.fetch_sub(1);
        handler_->woken();
    }
    if (paintPending_ && !ended_) {
        // Cleared first, so that an invalidate during paint stays pending for the next pump.
        paintPending_ = false;
        handler_->paint();
    }
}

void HeadlessWindow::runFor(std::uint32_t ms) {
    const std::uint32_t end = clock_.now() + ms;
    pump();
    while (!ended_ && handler_ != nullptr) {
        const auto wait = timers_.timeToNext(clock_.now());
        // The signed difference stays right when the 32-bit time wraps: from 0xFFFFFFF0, 0x20 ms
        // ends at 0x10, and 0x20 are left.
        const auto left = static_cast<std::int32_t>(end - clock_.now());
        // A timer due exactly at the end still fires.
        if (!wait || static_cast<std::int64_t>(*wait) > left) break;
        clock_.advance(*wait);
        if (auto id = timers_.popDue(clock_.now())) handler_->timerFired(*id);
        pump();
    }
    // The rest of the time passes even if the dialog ended early.
    const auto left = static_cast<std::int32_t>(end - clock_.now());
    if (left > 0) clock_.advance(static_cast<std::uint32_t>(left));
    pump();
}

void HeadlessWindow::mouseMove(int x, int y, bool leftDown) {
    if (handler_ != nullptr) handler_->pointerMoved(leftDown ? kLeftButtonDown : 0, x, y);
    pump();
}
void HeadlessWindow::leftDown(int x, int y) {
    if (handler_ != nullptr) handler_->leftPressed(kLeftButtonDown, x, y);
    pump();
}
void HeadlessWindow::leftUp(int x, int y) {
    if (handler_ != nullptr) handler_->leftReleased(0, x, y);
    pump();
}
void HeadlessWindow::keyDown(int vk) {
    if (handler_ != nullptr) handler_->keyPressed(vk);
    pump();
}
void HeadlessWindow::type(std::string_view text) {
    if (handler_ != nullptr && textInput_) handler_->textTyped(text);
    pump();
}
void HeadlessWindow::close() {
    if (handler_ != nullptr) handler_->closeAsked();
}

}  // namespace zentrove
