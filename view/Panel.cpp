// The panel beside the screen: the button that opens and closes it, and, while open, the set's
// history of backups with Restore and Undo; and the keyboard's focus.
#include <algorithm>
#include <cstdio>

#include "view/CalibrationView.h"
#include "view/Layout.h"
#include "view/ResponseGraph.h"

namespace zentrove {
namespace {

// A control's look from the pointer: pressed while the press that began on it stays over it.
int lookOf(const PanelInputs& p, std::int32_t control, bool enabled) {
    if (!enabled) return layout::kDisabled;
    if (p.hovered != control) return layout::kNormal;
    return p.pressed == control ? layout::kPressed : layout::kHovered;
}

}  // namespace

std::int32_t CalibrationView::panelControlAt(int x, int y, const FrameInputs& in) {
    using namespace layout;
    if (inside(kPanelToggle, x, y)) return kToggleControl;
    if (!in.panel.open) return kNoControl;
    if (inside(kRestoreButton, x, y)) return kRestoreControl;
    if (inside(kUndoButton, x, y)) return kUndoControl;
    const int rows = in.panel.history ? static_cast<int>(in.panel.history->size()) : 0;
    for (int i = 0; i < std::min(rows, kHistoryRows); ++i)
        if (inside(historyRow(i), x, y)) return kRowControl + i;
    return kNoControl;
}

void CalibrationView::drawPanel(Canvas& dc, const FrameInputs& in) {
    using namespace layout;
    const PanelInputs& p = in.panel;
    drawButton(dc, p.open ? "<< Less" : "More >>", kPanelToggle, lookOf(p, kToggleControl, true));
    if (!p.open) return;

    dc.selectPen(panelPen[2]);
    dc.selectBrush(panelBrush[2]);
    dc.rectangle(kPanelBox);
    dc.selectFont(textFont.get());
    dc.setTextColor(rgb(192, 192, 192));
    dc.drawText("History of the set's calibration, newest first", kPanelTitle, DT_LEFT | DT_SINGLELINE);

    if (!p.history || p.history->empty()) {
        dc.selectFont(smallFont.get());
        dc.drawText(!p.history ? "Plug in the pedal set to see its backups."
                               : "No backups yet: one is taken before\nevery write to the set.",
                    {historyRow(0).left + 4, historyRow(0).top + 4, historyRow(0).right, historyRow(1).bottom},
                    DT_LEFT);
    } else {
        const std::vector<HistoryRow>& rows = *p.history;
        for (int i = 0; i < std::min(static_cast<int>(rows.size()), kHistoryRows); ++i) {
            const HistoryRow& r = rows[static_cast<std::size_t>(i)];
            const Rect box = historyRow(i);
            if (i == p.selected) {
                dc.selectPen({1, rgb(208, 208, 208)});
                dc.selectBrush({rgb(96, 64, 64)});
                dc.rectangle(box);
            } else if (p.hovered == kRowControl + i && r.choosable) {
                dc.selectPen({1, rgb(160, 160, 160)});
                dc.selectBrush(panelBrush[2]);
                dc.rectangle(box);
            }
            const int grey = r.choosable ? 224 : 128;
            dc.selectFont(textFont.get());
            dc.setTextColor(rgb(grey, grey, grey));
            const std::string first = r.kind.empty() ? r.time : r.time + "   " + r.kind + "   " + r.force;
            dc.drawText(first.c_str(), {box.left + 4, box.top + 1, box.right - 4, box.top + 15}, DT_LEFT | DT_SINGLELINE);
            dc.selectFont(smallFont.get());
            dc.setTextColor(rgb(grey - 32, grey - 32, grey - 32));
            dc.drawText(r.values.c_str(), {box.left + 4, box.top + 16, box.right - 4, box.bottom}, DT_LEFT | DT_SINGLELINE);
        }
    }
    if (in.connected && supported(in)) {
        // From the same gain and beginning dead zone the brake's graph is drawn with.
        const GraphInputs g = graphInputs(1, settings.deadZone, settings.brakeForce);
        char words[96];
        std::snprintf(words, sizeof words, "Brake force %d: full braking at %d %% of the\nbrake pedal's travel.",
                      settings.brakeForce, fullBrakingPercent(g.begin, g.gain, fullScale(in)));
        dc.selectFont(textFont.get());
        dc.setTextColor(rgb(192, 192, 192));
        dc.drawText(words, kBrakeForceWords, DT_LEFT);
    }
    drawButton(dc, "Restore...", kRestoreButton, lookOf(p, kRestoreControl, p.canRestore));
    drawButton(dc, "Undo (Ctrl+Z)", kUndoButton, lookOf(p, kUndoControl, p.canUndo));
}

void CalibrationView::drawFocus(Canvas& dc, const FrameInputs& in) {
    using namespace layout;
    Rect r;
    switch (in.focus) {
        case kFocusSlider: r = kSliderFocus; break;
        case kFocusFactory: r = inset(buttonRect(kFactoryButtonTop), 4); break;
        case kFocusToggle: r = inset(kPanelToggle, 4); break;
        case kFocusApply: r = inset(buttonRect(kApplyButtonTop), 4); break;
        case kFocusHistory: r = kHistoryFocus; break;
        case kFocusRestore: r = inset(kRestoreButton, 4); break;
        case kFocusUndo: r = inset(kUndoButton, 4); break;
        default: return;
    }
    dc.selectPen({1, rgb(255, 255, 255)});
    dc.selectBrush({0, true});
    dc.rectangle(r);
}

}  // namespace zentrove
