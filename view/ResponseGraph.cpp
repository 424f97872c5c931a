// The response-curve graph of one axis: tracks, dead-zone areas, input and output bars, the
// draggable handles with their arrow fans, and the percentages.
#include "view/ResponseGraph.h"

#include <cmath>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/Messages.h"
#include "pedalset/DeadZones.h"
#include "pedalset/FeatureReport.h"
#include "view/CalibrationView.h"
#include "view/Layout.h"

namespace zentrove {

// Stretches in integers, (live - begin) * M / (M - begin - end), and applies the gain in float.
// With M 1023, both dead zones 100, gain 1 and live 512, that is 412 * 1023 / 823, cut to 512.
std::int32_t responseOutput(std::int32_t live, std::int32_t begin, std::int32_t end, float gain, std::int32_t M) {
    const std::int64_t D = static_cast<std::int64_t>(M) - begin - end;
    // Needs 64 bits, since 65535 * 65535 does not fit in 32.
    const std::int64_t N = (static_cast<std::int64_t>(live) - begin) * M;
    // Has to precede the division, which would fail on 0 and flip the sign below it. The gain
    // plays no part in this case.
    if (D <= 0) return live > begin ? M : 0;
    const std::int64_t Q = N / D;
    // A position below the beginning makes this negative and ends as 0 in the next test, which is
    // phrased so that a NaN product ends there too.
    const float product = static_cast<float>(Q) * gain;
    // Clamped before the conversion, so no out-of-range float becomes an int.
    if (!(product > 0.0f)) return 0;
    if (product >= static_cast<float>(M)) return M;
    return static_cast<std::int32_t>(product);
}

// Tries whole percentages upwards through responseOutput, without an end dead zone. With begin 0,
// gain 2 and M 1023, 50 percent is live 511 and gives 1020; 51 percent is live 521, whose 520
// doubled passes M, so the result is 51.
int fullBrakingPercent(std::int32_t begin, float gain, std::int32_t M) {
    for (int p = 0; p < 100; ++p)
        if (responseOutput(static_cast<std::int32_t>(static_cast<std::int64_t>(M) * p / 100), begin, -1, gain, M) >= M)
            return p;
    // Also the answer when no lower percentage reaches M, as with a small gain.
    return 100;
}

// fullScale, pixelDivisor and dragRange all choose by supported(); a change of resolution has to
// be made in all three.
std::int32_t CalibrationView::fullScale(const FrameInputs& in) const { return supported(in) ? 65535 : 1023; }
std::int32_t CalibrationView::pixelDivisor(const FrameInputs& in) const { return supported(in) ? 64 : 1; }

CalibrationView::GraphRows CalibrationView::graphRows(const FrameInputs& in, std::int32_t live, std::int32_t end,
                                                     std::int32_t begin, float gain) const {
    const std::int32_t M = fullScale(in), k = pixelDivisor(in);
    // The output is computed at full resolution from the end as given, -1 included. Only the row
    // for drawing takes a missing end as 0, which leaves its area without height.
    const std::int32_t out = responseOutput(live, begin, end, gain, M);
    return {(end < 0 ? 0 : end) / 4 / k, begin / 4 / k, live / 4 / k, out / 4 / k, out};
}

// Paints from back to front: tracks, dead-zone areas, value bars, handles, texts. The font and
// colour selected last stay on the canvas, and drawBrakeForceSlider relies on them for its
// caption.
void CalibrationView::drawResponseGraph(Canvas& dc, const FrameInputs& in, int axis, std::int32_t end,
                                        std::int32_t begin, float gain) {
    const char* label = tr(kPedalTitles[axis]);
    const int L = layout::kGraphLeft[axis];
    const std::int32_t live = in.axisPositions[static_cast<std::size_t>(axis)];
    const std::int32_t M = fullScale(in);
    const GraphRows rows = graphRows(in, live, end, begin, gain);
    const std::int32_t out = rows.out;
    const Setting endIndex = settingOf(deadZoneAt(axis, TravelEnd::End));
    const Setting beginIndex = settingOf(deadZoneAt(axis, TravelEnd::Beginning));

    // The selected handle pulses once every 1.5 s.
    const int f = pulseLevel(clock_.now());
    // Green and blue follow the same level at 0.7 and 0.2, so the pen changes in brightness and
    // keeps its hue: level 255 gives 255, 178, 51.
    const Pen selectionPen{1, rgb(f % 256, static_cast<int>(std::trunc(0.7 * f)) % 256,
                                  static_cast<int>(std::trunc(0.2 * f)) % 256)};
    const Pen idlePen{1, rgb(160, 112, 32)};

    dc.selectBrush(trackBrush);
    dc.selectPen(trackPen);
    using layout::kGraphTop, layout::kGraphBottom, layout::kInputTrackWidth, layout::kOutputTrackLeft,
        layout::kOutputTrackWidth;
    const int O = L + kOutputTrackLeft;  // the output track's left edge
    dc.rectangle(L, kGraphTop, L + kInputTrackWidth, kGraphBottom);
    dc.rectangle(O, kGraphTop, O + kOutputTrackWidth, kGraphBottom);

    const int qe = rows.qe, pb = rows.pb;
    dc.selectBrush(deadZoneBrush);
    dc.selectPen(deadZonePen);
    // The graph's zero is at the bottom, so the end area hangs from the top and the beginning area
    // rises from the bottom.
    dc.rectangle(L, kGraphTop, L + kInputTrackWidth, kGraphTop + qe);
    dc.rectangle(L, kGraphBottom - pb, L + kInputTrackWidth, kGraphBottom);

    const int ql = rows.ql;
    dc.selectBrush(rawValueBrush);
    dc.selectPen(rawValuePen);
    // Narrower than the track, so the dead-zone areas stay visible beside the bar. The extra 1
    // keeps some height at value 0.
    dc.rectangle(L + 3, kGraphBottom, L + kInputTrackWidth - 4, kGraphBottom - 1 - ql);

    const int qo = rows.qo;
    dc.selectBrush(finalValueBrush);
    dc.selectPen(finalValuePen);
    dc.rectangle(O, kGraphBottom, O + kOutputTrackWidth - 1, kGraphBottom - 1 - qo);

    dc.selectBrush({0, true});
    // Dragging takes precedence over selection. The references returned may point to pens local to
    // this call, so they must not be kept beyond it.
    auto penFor = [&](Setting h) -> const Pen& {
        if (editor_.moving() == h) return dragPen;
        if (editor_.selected() == h) return selectionPen;
        return idlePen;
    };
    struct Handle {
        Setting index;
        int y;
    };
    Handle handles[2];
    int count = 0;
    // A negative value means no handle; without an end, the beginning takes slot 0 and count is 1.
    if (end >= 0) handles[count++] = {endIndex, layout::endHandleRow(qe)};
    if (begin >= 0) handles[count++] = {beginIndex, layout::beginningHandleRow(pb)};
    using layout::kHandleLineLeft, layout::kHandleLineRight, layout::kHandleFanLeft, layout::kHandleFanRight;
    for (int h = 0; h < count; ++h) {
        dc.selectPen(penFor(handles[h].index));
        dc.moveTo(L + kHandleLineLeft, handles[h].y);
        dc.lineTo(L + kHandleLineRight, handles[h].y);
    }
    // Each step draws one ray on either side of each handle, from the end of its line to a point i
    // rows up or down; together the rays form the arrowheads.
    for (int i = -layout::kHandleFan; i <= layout::kHandleFan; ++i) {
        for (int h = 0; h < count; ++h) {
            const int y = handles[h].y;
            dc.selectPen(penFor(handles[h].index));
            dc.moveTo(L + kHandleLineLeft, y);
            dc.lineTo(L + kHandleFanLeft, y + i);
            dc.selectPen(penFor(handles[h].index));
            dc.moveTo(L + kHandleLineRight, y);
            dc.lineTo(L + kHandleFanRight, y + i);
        }
    }

    // At most "(100.0)" with the supported device; the 20-byte text cuts anything longer.
    auto percent = [&](std::int32_t v, char (&text)[20], const char* form) {
        const double pct = M == 65535 ? static_cast<std::uint16_t>(v) * 100.0 / 65535.0 : v * 100.0 / 1023.0;
        // The array is taken by reference so that sizeof gives its 20 bytes and not the size of a
        // pointer.
        std::snprintf(text, sizeof text, form, pct);
    };
    char text[20];
    dc.selectFont(textFont.get());
    dc.setTextColor(rgb(255, 255, 255));
    // fit_ selects the text font again after a label it had to shrink, so the percentage below
    // keeps its size.
    fit_.draw(dc, label, layout::graphLabel(axis), kAlignCenter | kOneLine);
    percent(live, text, "(%.1f)");
    dc.drawText(text, layout::graphPosition(axis), kAlignCenter | kOneLine);
    if (end >= 0) {
        dc.selectFont(smallFont.get());
        // Shows the travel at which the end zone starts, not the zone's size: with M 1023 and end
        // 102, 921 is left, shown as 90.0.
        percent(M - end, text, "%.1f");
        dc.drawText(text, layout::endPercent(axis, qe), kAlignRight | kOneLine);
    }
    if (begin >= 0) {
        percent(begin, text, "%.1f");
        dc.drawText(text, layout::beginningPercent(axis, pb), kAlignRight | kAlignBottom | kOneLine);
    }
    dc.setTextColor(rgb(255, 255, 255));
    // Uses the full-resolution output; the row qo only places the text and is too coarse for
    // tenths of a percent.
    percent(out, text, "%.1f");
    dc.drawText(text, layout::outputPercent(axis, qo), kOneLine);
}

}  // namespace zentrove
