#pragma once
// A Window without a display, for tests: time is a VirtualClock, events are injected by the
// test, and everything the dialog shows (frames, boxes, cursors) is recorded.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/TimerQueue.h"
#include "platform/Window.h"

namespace zentrove {

class HeadlessWindow final : public Window {
public:
    struct Box {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };
    struct Question {
        std::string text;
        std::string caption;
        std::vector<std::string> buttons;
    };

    HeadlessWindow(VirtualClock& clock, int clientWidth = 764, int clientHeight = 388);

    void attach(WindowHandler* handler) { handler_ = handler; }

    // Runs the loop for `ms` of virtual time: due timers fire in deadline order (the clock is set
    // to each deadline first) and queued device changes are delivered.
    void runFor(std::uint32_t ms);
    // Delivers what is queued now (device changes, paints) without moving time.
    void pump();

    // Injected input, delivered at once.
    void mouseMove(int x, int y, bool leftDown);
    void leftDown(int x, int y);
    void leftUp(int x, int y);
    void keyDown(int vk);
    // Typed text: delivered only while text input is on, as a system delivers it.
    void type(std::string_view text);
    void close();
    void setMinimised(bool m) { minimised_ = m; }

    // Recorded output.
    const Raster& lastFrame() const { return lastFrame_; }
    int framesPresented() const { return frames_; }
    // Frames presented as changed only inside a rectangle, and the last such rectangle.
    int partialFrames() const { return partialFrames_; }
    const std::vector<Rect>& lastChanged() const { return lastChanged_; }
    const std::vector<Box>& boxes() const { return boxes_; }
    // The questions asked; each takes the next answer given, -1 (no box) when none is left.
    const std::vector<Question>& questions() const { return questions_; }
    void answerNext(int button) { answers_.push_back(button); }
    // The file dialogs shown; each takes the next choice given, cancelled when none is left.
    const std::vector<FileQuestion>& fileQuestions() const { return fileQuestions_; }
    void chooseNext(FileChoice choice) { fileChoices_.push_back(std::move(choice)); }
    CursorShape cursor() const { return cursorShape_; }
    bool textInput() const { return textInput_; }
    bool ended() const { return ended_; }
    bool timerArmed(int id) const { return timers_.armed(id); }
    int iconDraws() const { return iconDraws_; }
    Point lastIconPos() const { return lastIconPos_; }

    // Window
    void setTitle(std::string_view title) override { title_ = title; }
    std::string title() const override { return title_; }
    void setIcon(const Raster& icon) override { icon_ = icon; }
    void setTimer(int id, std::uint32_t periodMs) override { timers_.set(id, periodMs, clock_.now()); }
    void killTimer(int id) override { timers_.kill(id); }
    bool isMinimised() const override { return minimised_; }
    Rect clientRect() const override { return {0, 0, width_, height_}; }
    void setClientSize(int width, int height) override {
        width_ = width;
        height_ = height;
        paintPending_ = true;
    }
    Point cursorScreenPos() const override { return cursor_; }
    Rect windowRect() const override;
    Point clientOrigin() const override;
    void present(const Raster& frame) override;
    void presentChanged(const Raster& frame, const std::vector<Rect>& changed) override;
    void drawIcon(const Raster& icon, int x, int y) override;
    void invalidate() override { paintPending_ = true; }
    void setCursor(CursorShape shape) override { cursorShape_ = shape; }
    void setTextInput(bool on, const Rect&) override { textInput_ = on; }
    void messageBox(std::string_view text, std::string_view caption, MessageIcon icon) override;
    int ask(std::string_view text, std::string_view caption, const std::vector<std::string>& buttons) override;
    FileChoice chooseFile(const FileQuestion& question) override;
    void postDeviceChange() override { deviceChanges_.fetch_add(1); }
    void postWake() override { wakes_.fetch_add(1); }
    void endDialog() override { ended_ = true; }

    // Frame of a headless window: as a window manager would draw it (title bar 30 px, border 4).
    static constexpr int kFrameLeft = 100, kFrameTop = 80, kBorder = 4, kTitleBar = 30;

private:
    VirtualClock& clock_;
    WindowHandler* handler_ = nullptr;
    TimerQueue timers_;
    int width_, height_;
    std::string title_;
    Raster icon_;
    Raster lastFrame_;
    int frames_ = 0;
    int partialFrames_ = 0;
    std::vector<Rect> lastChanged_;
    int iconDraws_ = 0;
    Point lastIconPos_{};
    std::vector<Box> boxes_;
    std::vector<Question> questions_;
    std::vector<int> answers_;
    std::vector<FileQuestion> fileQuestions_;
    std::vector<FileChoice> fileChoices_;
    CursorShape cursorShape_ = CursorShape::Arrow;
    Point cursor_{};
    bool minimised_ = false;
    bool textInput_ = false;
    bool paintPending_ = false;
    bool ended_ = false;
    std::atomic<int> wakes_{0};
    std::atomic<int> deviceChanges_{0};
};

}  // namespace zentrove
