/*
 * Turns window events into calls on the parts and draws the frames that show the result. Handlers
 * take a new snapshot from frameInputs for hit tests, and keys, buttons and panel controls that
 * stand for an action meet in perform, which hands it to the action table. Frames come from the
 * periodic frame timer, from the wake the reader thread posts, or from the catch-up timer while
 * the frame timer sleeps. The input handlers call wakeFrames first, so that what they change gets
 * drawn.
 */
#include "app/window/MainWindow.h"

#include <cstdio>
#include <utility>

#include "app/window/FrameLatency.h"
#include "platform/Bitmap.h"
#include "res/Resources.h"

namespace zentrove {
namespace {

// How the debug trace numbers an element: per pedal its end, then its beginning (0..5, the brake's
// end 2), the brake force 6, none -1.
int traceNumber(Setting s) {
    // None and BrakeForce must return before deadZoneOf is dereferenced, as they are no dead
    // zones. For the rest, pedal 1 gives 2 for its end and 3 for its beginning.
    if (s == Setting::None) return -1;
    if (s == Setting::BrakeForce) return 6;
    const DeadZone z = *deadZoneOf(s);
    return 2 * pedalOf(z) + (endOf(z) == TravelEnd::End ? 0 : 1);
}

}  // namespace

// Members are built in the header's order: p_ first, because the others take references out of it
// and the parameter is moved from. The callbacks given to set_ and writer_ use parts built after
// them, so they may run only once construction is done.
MainWindow::MainWindow(DialogPlatform platform)
    : p_(std::move(platform)),
      set_(p_.window,
           {p_.hid, p_.clock, p_.supportedIdentity, p_.traffic, &p_.debug,
            [this](bool changed, const std::vector<InputStream::Time>& arrivals) {
                // Runs on the reader thread. The exchange stands last so that the flag is set only
                // when a wake is really posted; set while the gap still runs, it would block later
                // wakes. With the last frame at 1000 ms, a change at 1006 posts nothing and one at
                // 1010 does.
                if (p_.latency != nullptr) p_.latency->reportsArrived(arrivals);
                if (changed && p_.clock.now() - lastFrameAt_.load() >= kReportFrameGapMs && !wakePosted_.exchange(true))
                    p_.window.postWake();
            }},
           editor_, p_.lockDir,
           {.attempting = [this] { games_.attempting(); },
            .attempted =
                [this] {
                    // What lies under a resting pointer may differ after an attempt, and no
                    // pointer event would come to tell it.
                    updateHoverAtCursor();
                    if (pageShown(layout::kSetsPage)) sets_.list();
                },
            .settingsRead =
                [this] {
                    // The history learns the set's name before the open page is shown again, since
                    // that page may be the history.
                    history_.connectedTo(set_.setName());
                    if (panel_.open) showPage(panel_.page);
                }}),
      view_(editor_, p_.fonts, p_.clock, p_.supportedIdentity),
      writer_(p_.window, set_, editor_, p_.stateHome,
              {.backedUp = [this](const CalibrationBackup& before) { history_.keepUndoTarget(before); },
               .written =
                   [this] {
                       if (panel_.open) history_.list();  // with the backup taken before it
                   }}),
      history_(p_.window, set_, writer_, p_.stateHome),
      profiles_(p_.window, set_, editor_, writer_, p_.configHome),
      calibrate_(p_.clock, set_, editor_, p_.posePedals, [this] { return view_.dragRange(frameInputs()); }),
      games_(p_.clock, set_, p_.games, p_.supportedIdentity, static_cast<bool>(p_.togglePlug)),
      sets_(p_.window, p_.hid, p_.supportedIdentity, p_.configHome, [this](std::uint32_t identity) { useSet(identity); }),
      actions_(actionRows()),
      focus_(editor_, actions_, profiles_.nameTakesText()) {
    // An icon that cannot be decoded leaves icon_ as default-constructed; the window opens all the
    // same.
    if (auto icon = decodeBmp(res::iconBmp, res::iconBmpSize)) icon_ = std::move(*icon);
}

// The connection is stopped and the device closed by closeAsked; a dialog destroyed without it
// (a test, an early exit) still has its session stop the reader, so no thread outlives it.
MainWindow::~MainWindow() = default;

bool MainWindow::start() {
    pointerX_ = pointerY_ = 0;
    p_.window.setIcon(icon_);
    p_.window.setTitle(tr(kTitle));
    p_.window.setTimer(kFrameTimer, kFrameMs);
    set_.start();
    return true;
}

FrameInputs MainWindow::frameInputs() const {
    FrameInputs in;
    in.connected = set_.connected();
    in.applyTime = set_.appliedAt();
    in.buttonStates = buttonStates_;
    in.connectTime = set_.connectTime();
    in.pressedButton = pressedButton_;
    // Without a found session the identity, the factory flag and the facts keep their defaults.
    if (const PedalSession& session = set_.session(); session.found()) {
        in.productId = p_.supportedIdentity;
        in.onFactoryCalibration = session.settings().onFactoryCalibration;
        in.facts = session.facts();
    }
    // The panel is filled before the focus is judged below, because focusable looks at the page
    // and the lists in this same snapshot.
    in.panel.open = panel_.open;
    in.panel.page = shownPage();
    in.panel.hovered = panel_.hovered;
    in.panel.pressed = panel_.pressed;
    history_.show(in.panel);
    profiles_.show(in.panel, pageShown(layout::kProfilesPage));
    calibrate_.show(in.panel.guide, pageShown(layout::kCalibratePage));
    games_.show(in.panel.games);
    sets_.show(in.panel.sets);
    // A handle's focus is its pulse; the others are drawn while they can be pressed.
    if (focus_.stop() >= layout::kFocusSlider && focus_.focusable(focus_.stop(), in)) in.focus = focus_.stop();
    return in;
}

bool MainWindow::drawFrame(bool whole) {
    // Both ticks come before the snapshot, so the frame shows what they changed.
    calibrate_.tick();
    games_.tick(pageShown(layout::kGamesPage));
    FrameInputs in = frameInputs();
    std::vector<FrameLatency::Clock::time_point> decoded;
    // Taken before the live values are read, so the arrivals credited to this frame are not newer
    // than what it shows.
    if (p_.latency != nullptr) decoded = p_.latency->takeDecoded();
    const LiveValues live = set_.session().live();
    in.axisPositions = live.axisPositions;
    // Typed text is asked of the window while the name field has the focus.
    if (const bool text = in.focus == layout::kFocusName; text != textInputOn_) {
        textInputOn_ = text;
        p_.window.setTextInput(text, layout::kNameField);
    }
    // Before the first paint has set up the view, a call ends here: the ticks have run, but
    // nothing is drawn and lastFrameAt_ stays as it was.
    if (!view_.isSetUp()) return false;
    // The slider shows the device's brake force unless the user set one since it last changed.
    editor_.followSetBrakeForce(live.brakeForce, live.brakeForceChanged);
    editor_.advanceHint(p_.clock.now());
    const bool composed = view_.renderFrame(in, whole);
    if (p_.latency != nullptr) p_.latency->framePresented(decoded);
    if (composed) {
        // Only a composed frame starts the gap; one that came out unchanged does not hold back the
        // next report. Asleep, with a frame at 1000 ms, a change at 1004 posts no wake and the
        // catch-up timer draws it at about 1030.
        lastFrameAt_ = p_.clock.now();
        // A changed report from now until the gap has passed posts no wake.
        if (framesAsleep_) p_.window.setTimer(kCatchUpTimer, kCatchUpMs);
    }
    return composed;
}

void MainWindow::wakeFrames() {
    // While awake the frame timer is already running, so a stream of events does not set it anew.
    if (!framesAsleep_) return;
    framesAsleep_ = false;
    p_.window.killTimer(kCatchUpTimer);
    p_.window.setTimer(kFrameTimer, kFrameMs);
}

void MainWindow::woken() {
    // A report changed what is shown: the frame now, not a timer period later. Cleared first,
    // so that a report decoded while this frame is made wakes again.
    wakePosted_ = false;
    drawFrame();
}

void MainWindow::paint() {
    wakeFrames();
    // A minimised window shows only the icon and leaves the view's setup to a later paint. The + 1
    // puts an odd pixel before the icon: of 69 spare pixels, 35 go before it and 34 after.
    if (p_.window.isMinimised()) {
        const Rect c = p_.window.clientRect();
        p_.window.drawIcon(icon_, (c.right - kIconWidth + 1) / 2, (c.bottom - kIconHeight + 1) / 2);
        return;
    }
    // Done at the first paint that is not minimised. A panel opened earlier could not resize the
    // frame, since togglePanel does that only for a view already set up, so the size is made up
    // for here.
    if (!p_.paintSetUp) {
        view_.setupPaint(p_.window);
        if (panel_.open) view_.resizeFrame(layout::kScreenWidth + layout::kPanelWidth, layout::kScreenHeight);
        updateHover(false, 0, 0);
        p_.paintSetUp = true;
    }
    drawFrame(true);
}

void MainWindow::timerFired(int id) {
    // The connection's timers count as events and wake the frames. The two frame timers must not:
    // the catch-up timer would otherwise end the sleep it serves.
    if (id != kFrameTimer && id != kCatchUpTimer) wakeFrames();
    switch (id) {
        case kFrameTimer:
            drawFrame();
            // While something still moves with time, the periodic timer is left running and the
            // frames stay awake.
            if (view_.changesWithTime() || calibrate_.timed() || games_.timed(pageShown(layout::kGamesPage))) break;
            // Nothing moves with time: sleep until an event; reports draw their own frames.
            framesAsleep_ = true;
            p_.window.killTimer(kFrameTimer);
            // The frame just drawn armed no catch-up, as framesAsleep_ was still false. Without
            // this one, a report that came within the gap after that frame would stay undrawn
            // until another event.
            p_.window.setTimer(kCatchUpTimer, kCatchUpMs);
            break;
        case kCatchUpTimer:
            // Stopped before the draw, because drawFrame may arm it again and a later stop would
            // undo that. When the frame comes out unchanged, the timer stays off and the chain
            // ends.
            p_.window.killTimer(kCatchUpTimer);
            drawFrame();  // arms it again when it drew
            break;
        default: set_.timerFired(id); break;
    }
}

// --- The pointer -------------------------------------------------------------------------------

void MainWindow::pointerMoved(std::uint32_t flags, int x, int y) {
    wakeFrames();
    mouseFlags_ = flags;
    pointerX_ = x;
    pointerY_ = y;
    if (editor_.hovered() != Setting::None) {
        char line[96];
        std::snprintf(line, sizeof line, "point up/down: %d, movingDZIndex: %d\n", traceNumber(editor_.hovered()),
                      traceNumber(editor_.moving()));
        p_.debug.output(line);
    }
    const Point hint = layout::hintOrigin(x, y);
    editor_.pointerMoved(p_.clock.now(), hint.x, hint.y);
    // A drag sets the value from the pointer's place within the range of the current inputs,
    // before the hover is worked out for the same place.
    if (editor_.dragging()) {
        const FrameInputs in = frameInputs();
        editor_.dragTo(view_.dragValue(editor_.moving(), x, y, in), view_.dragRange(in));
    }
    updateHover((flags & kLeftButtonDown) != 0, x, y);
    // A press that leaves its button is not re-armed by coming back to it.
    const std::int32_t p = pressedButton_;
    if (CalibrationView::buttonAt(x, y, frameInputs()) != p && p >= 0) pressedButton_ = layout::kPressLeft;
    // A move with the button up ends the press, even if no release was handled here.
    if (pressedButton_ == layout::kPressLeft && (flags & kLeftButtonDown) == 0) pressedButton_ = layout::kPressNone;
    if ((flags & kLeftButtonDown) == 0) panel_.pressed = layout::kNoControl;
    // Comes after updateHover, which also sets the cursor; the hand over an enabled panel control
    // has to win.
    panelPointer(x, y);
}

void MainWindow::leftPressed(std::uint32_t flags, int x, int y) {
    wakeFrames();
    mouseFlags_ = flags;
    editor_.grab(view_.grabbedAt(x, y, frameInputs()));
    updateHover((flags & kLeftButtonDown) != 0, x, y);
    // The press only remembers its button or panel control; leftReleased acts if the release is
    // over the same one.
    pressedButton_ = CalibrationView::buttonAt(x, y, frameInputs());
    panel_.pressed = CalibrationView::panelControlAt(x, y, frameInputs());
    focus_.clear();
}

void MainWindow::leftReleased(std::uint32_t flags, int x, int y) {
    wakeFrames();
    // Read before release ends the drag: a drag that finishes over a button or control must not
    // press it.
    const bool dragging = editor_.dragging();
    editor_.release();
    using namespace layout;
    // The panel's controls act on a release over the control the press began on.
    if (const std::int32_t pressed = std::exchange(panel_.pressed, kNoControl);
        pressed != kNoControl && !dragging && CalibrationView::panelControlAt(x, y, frameInputs()) == pressed) {
        panelClick(pressed);
        // The click may have turned the page or closed the panel, so the hovered control is looked
        // up again.
        panelPointer(x, y);
        return;
    }
    std::int32_t r = CalibrationView::buttonAt(x, y, frameInputs());
    // Losing the connection between press and release counts as a release over nothing, so neither
    // button acts.
    if (r != pressedButton_ || !set_.connected()) r = kPressNone;
    if (r != pressedButton_ || pressedButton_ == kPressNone) {
        pressedButton_ = kPressNone;
        return;
    }
    if (dragging) return;
    if (r == kPressFactory) perform(UserAction::ResetToFactory);
    else if (r == kPressApply) perform(UserAction::Apply);
    else return;
    mouseFlags_ = flags;
    updateHover((flags & kLeftButtonDown) != 0, x, y);
}

void MainWindow::updateHover(bool leftDown, int x, int y) {
    const CalibrationView::Hover h = view_.hoverAt(leftDown, x, y, frameInputs());
    // The button states are replaced at each call, but the editor keeps its hovered element when
    // the hit test returns none.
    buttonStates_ = h.buttonStates;
    if (h.element) editor_.hover(*h.element);
    // SDL keeps the last cursor set: the arrow comes back over empty space.
    if (view_.isSetUp()) p_.window.setCursor(h.cursor);
}

void MainWindow::updateHoverAtCursor() {
    // The cursor comes in screen coordinates: at (500, 300) with the client area at (480, 260),
    // the point tested is (20, 40). The button state is the one the last pointer event left.
    const Point cursor = p_.window.cursorScreenPos();
    const Point origin = p_.window.clientOrigin();
    updateHover((mouseFlags_ & kLeftButtonDown) != 0, cursor.x - origin.x, cursor.y - origin.y);
}

// --- The panel -----------------------------------------------------------------------------------

void MainWindow::togglePanel() {
    panel_.open = !panel_.open;
    if (!panel_.open) calibrate_.leave();
    // Opened without a set: what is attached, to find the set among it.
    if (panel_.open && !set_.connected()) panel_.page = layout::kGamesPage;
    if (panel_.open) showPage(panel_.page);
    const int width = layout::kScreenWidth + (panel_.open ? layout::kPanelWidth : 0);
    p_.window.setClientSize(width, layout::kScreenHeight);
    // Before the first paint there is no frame to resize; paint does it then for an open panel.
    if (view_.isSetUp()) view_.resizeFrame(width, layout::kScreenHeight);
    // The panel appeared or went under a pointer that did not move, so its last known position is
    // tested again.
    panel_.hovered = view_.panelControlAt(pointerX_, pointerY_, frameInputs());
}

void MainWindow::showPage(std::int32_t page) {
    if (page != layout::kCalibratePage) calibrate_.leave();
    panel_.page = page;
    // The switch goes by the page shown, while panel_.page keeps the page asked for. Games asked
    // for without a set lists the sets; once a set's settings are read, showPage runs again with
    // the same number and Games appears.
    switch (shownPage()) {
        case layout::kHistoryPage: history_.list(); break;
        case layout::kCalibratePage: calibrate_.enter(); break;
        case layout::kGamesPage: games_.examineAgain(); break;
        case layout::kSetsPage: sets_.list(); break;
        default: profiles_.showAgain(); break;
    }
}

std::int32_t MainWindow::shownPage() const {
    return panel_.page == layout::kGamesPage && !set_.connected() ? layout::kSetsPage : panel_.page;
}

void MainWindow::useSet(std::uint32_t identity) {
    // Session, view, games and this copy, which frameInputs reads, all get the new identity before
    // the attempt starts, so that none still works with the former set.
    p_.supportedIdentity = identity;
    set_.session().setIdentity(identity);
    view_.setSupportedIdentity(identity);
    games_.setIdentity(identity);
    set_.devicesChanged();  // an attempt at the new ids
}

void MainWindow::panelPointer(int x, int y) {
    const FrameInputs in = frameInputs();
    panel_.hovered = view_.panelControlAt(x, y, in);
    // Over a disabled control or none, the cursor chosen by updateHover stays.
    if (CalibrationView::panelControlEnabled(in.panel, panel_.hovered)) p_.window.setCursor(CursorShape::Hand);
}

void MainWindow::panelClick(std::int32_t control) {
    using namespace layout;
    // Controls bound to an action go first. The rest are row numbers above a base, tested from the
    // highest base down, as a set row would also pass the lower tests; kSetRowControl + 2 chooses
    // row 2.
    if (const auto action = actions_.forControl(control)) perform(*action);
    else if (control >= kSetRowControl) sets_.choose(control - kSetRowControl);
    else if (control >= kProfileRowControl) profiles_.chooseShown(control - kProfileRowControl);
    else if (control >= kRowControl) history_.choose(control - kRowControl);
}

// --- Keys, actions, device changes, close --------------------------------------------------------

bool MainWindow::actOnKey(int key) {
    wakeFrames();
    // A key the name field takes stops here, so that Space or an arrow does not also run its
    // action.
    if (focus_.on(layout::kFocusName, frameInputs()) && profiles_.editKey(key)) return false;
    if (const auto action = actions_.forKey(key)) perform(*action);
    return false;
}

void MainWindow::textTyped(std::string_view text) {
    wakeFrames();
    // Text that arrives while the name field lacks the focus is dropped.
    if (focus_.on(layout::kFocusName, frameInputs())) profiles_.type(text);
}

void MainWindow::perform(UserAction action) { actions_.perform(action, frameInputs()); }

void MainWindow::step(UserAction action) {
    // Lists grow downwards, so StepDown adds 1 to the row. Other steps give 0 and pass the lists
    // by.
    const int direction = action == UserAction::StepDown ? 1 : action == UserAction::StepUp ? -1 : 0;
    if (direction != 0) {
        if (focus_.stop() == layout::kFocusProfiles) {
            if (profiles_.chooseBy(direction)) return;
        } else if (focus_.stop() == layout::kFocusHistory && history_.chooseBy(direction)) {
            return;
        } else if (focus_.stop() == layout::kFocusSets && sets_.chooseBy(direction)) {
            return;
        }
    }
    // Reached also when the focused list could not take the step. A handle that moved may have
    // left or met the resting pointer, hence the new hover.
    if (const auto s = stepOf(action); s && editor_.stepSelected(s->size, s->vertical, view_.dragRange(frameInputs())))
        updateHover(false, pointerX_, pointerY_);
}

void MainWindow::cancel() {
    // One call undoes one thing: during a drag the panel stays open, and a further cancel closes
    // it.
    if (editor_.dragging()) {
        editor_.cancelDrag();
        updateHover((mouseFlags_ & kLeftButtonDown) != 0, pointerX_, pointerY_);
        return;
    }
    if (panel_.open) togglePanel();
}

void MainWindow::devicesChanged() {
    wakeFrames();
    set_.devicesChanged();
}

void MainWindow::closeAsked() {
    if (set_.editsNotApplied()) {
        // The values follow the order of the buttons in the question below, as the answer is a
        // button's index. Discard has no branch and goes straight on to closing.
        enum { kApply, kDiscard, kCancel };
        const int answer = p_.window.ask(tr(kUnappliedQuestion), tr(kTitle), {tr("Apply"), tr("Discard"), tr("Cancel")});
        if (answer == kCancel) return;
        if (answer == kApply) {
            perform(UserAction::Apply);
            if (set_.editsNotApplied()) return;  // the write did not go through: its box said why
        }
        // A negative answer is none of the buttons: the window closes without the edits and says
        // so on stderr.
        if (answer < 0) std::fprintf(stderr, "zentrove: %s\n", tr("the settings on the screen were not applied to the pedal set"));
    }
    closeNow();
}

void MainWindow::closeNow() {
    // The connection goes first, so that no report asks for a frame while the view gives up its
    // resources; the dialog ends last.
    set_.close();
    view_.releasePaint();
    p_.window.endDialog();
}

}  // namespace zentrove
