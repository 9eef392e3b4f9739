/*
 * Adds the compressor's own picture and threshold handling to the scrolling history of
 * LevelHistoryView, which is handed the compressor's queues. The background tint comes from the
 * gain curve, the traces are coloured around the threshold, and grids and labels go over them. The
 * threshold is read from its parameter wherever it is needed and a drag writes to that same
 * parameter, so the line, grid and tint follow without a copy here. A threshold drag is armed in
 * mouseDown, carried out in mouseDrag and ended in mouseUp, with thresholdDragStart as the flag
 * between them.
 */
#include "effects/dynamics/CompHistGraph.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/DynamicsScale.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** A vertical gradient over the graph with stops around the threshold's place t. */
juce::ColourGradient thresholdGradient (float h, float t, std::array<juce::Colour, 5> colours)
{
    juce::ColourGradient gradient (colours[0], 0.0f, 0.0f, colours[4], 0.0f, h, false);
    // The stops reach 0.03 either side of t, so t has to keep clear of both ends. drawTraces
    // limits it to 0.1..0.9, which leaves these between 0.07 and 0.93.
    gradient.addColour (t - 0.03, colours[1]);
    gradient.addColour (t, colours[2]);
    gradient.addColour (t + 0.03, colours[3]);
    return gradient;
}

LevelHistoryView::Style compressorStyle()
{
    LevelHistoryView::Style style;
    style.defaultSeparator = 0.33f;
    style.levelBottomMargin = 4.0f;
    style.minBatch = 4;
    style.zoomPerPixel = 200.0f;
    style.zoomIconFromLookAndFeel = true;
    return style;
}
}   // namespace

// The pointer is dereferenced for the base before the compressor member is set, so it must not be
// null and the base's arguments use the parameter rather than the member.
CompHistGraph::CompHistGraph (CompressorProcessor* compressorToShow)
    : LevelHistoryView (compressorToShow->settingsTree, compressorToShow->historyRate, compressorToShow->meterInQueue,
                        compressorToShow->gainHistoryQueue, compressorToShow->meterOutQueue, compressorStyle()),
      compressor (compressorToShow)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

CompHistGraph::~CompHistGraph() = default;

float CompHistGraph::strongestGainChange (const CompressorProcessor::GainCurve& curve) noexcept
{
    // The upward modes act most on the quietest level shown; every other mode on full scale.
    const bool quietest = curve.mode == 1 || curve.mode == 2;
    // The lower limit of 1 also keeps paintBackground from dividing by zero when the curve changes
    // nothing.
    return juce::jlimit (1.0f, 60.0f, std::abs (CompressorProcessor::gainChangeFor (curve, quietest ? 0.001f : 1.0f)));
}

//==============================================================================
float CompHistGraph::yOfGain (float gainDb) const noexcept
{
    const float sepY = separatorY();
    // The range follows the threshold: -20 dB shows changes down to -30 dB. The -3 limit keeps the
    // divisor below from being zero at a threshold of 0 dB.
    const float gRange = juce::jmin (1.5f * thresholdDb(), -3.0f);
    const float g = juce::jlimit (gRange, 0.0f, juce::jmin (0.0f, gainDb));
    // The power spreads small changes apart. With the separator at 100 and a range of -30, no
    // change lies at y = 4, -3.75 dB at 24 (a linear scale would give 14) and -30 dB at 84.
    return juce::jlimit (0.0f, sepY, 4.0f + (sepY - 20.0f) * std::pow (g / gRange, 2.0f / 3.0f));
}

float CompHistGraph::thresholdDb() const noexcept { return ParameterSetup::valueOf (compressor->param (CompressorProcessor::thresholdIndex)); }

//==============================================================================
void CompHistGraph::drawTraces (juce::Graphics& g, const juce::Path& in, const juce::Path& out, const juce::Path& gain)
{
    const float h = (float) historyImage.getHeight();
    const float t = juce::jlimit (0.1f, 0.9f, yOfLevel (thresholdDb()) / juce::jmax (1.0f, h));
    const auto shadow = findColour (StyleSheet::shadowColourId);
    const auto widget = findColour (StyleSheet::widgetColourId);
    const auto cIn = widget.withRotatedHue (-0.07f).withMultipliedSaturation (0.8f);
    const auto cOut = findColour (StyleSheet::outlineColourId).withRotatedHue (0.02f).withAlpha (1.0f);
    const juce::PathStrokeType stroke (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    g.setGradientFill (thresholdGradient (h, t, { cIn.withMultipliedBrightness (0.4f), cIn.withMultipliedBrightness (0.3f), cIn.withMultipliedBrightness (0.1f), cIn.withMultipliedBrightness (0.0f), shadow.withAlpha (0.0f) }));
    g.fillPath (closed (in));
    g.setGradientFill (thresholdGradient (h, t, { cIn.withMultipliedBrightness (0.5f), cIn.withMultipliedBrightness (0.9f), cIn.withMultipliedBrightness (1.2f), cIn, cIn.withMultipliedBrightness (0.0f) }));
    g.strokePath (in, stroke);

    // The output is filled over the input already painted. In modes 1 and 3 its fill is
    // translucent, from alpha 0x99 at the top to 0x4c at the threshold, so the input shows
    // through; in the others it is opaque down to the threshold, cOut having been given full
    // alpha.
    const int mode = compressor->compressorMode.load();
    if (mode == 1 || mode == 3)
        g.setGradientFill (thresholdGradient (h, t, { cOut.interpolatedWith (juce::Colours::white, 0.75f).withAlpha ((juce::uint8) 0x99), cOut.withMultipliedBrightness (1.1f).withAlpha ((juce::uint8) 0x80), cOut.withMultipliedBrightness (0.9f).withAlpha ((juce::uint8) 0x4c), widget.withAlpha ((juce::uint8) 0x66), shadow.withAlpha (0.0f) }));
    else
        g.setGradientFill (thresholdGradient (h, t, { cOut.withRotatedHue (-0.02f), cOut.withRotatedHue (-0.02f).withMultipliedBrightness (1.2f), cOut, cOut.withRotatedHue (0.07f).withMultipliedBrightness (0.33f).withAlpha ((juce::uint8) 0x80), shadow.withAlpha ((juce::uint8) 0x80) }));
    g.fillPath (closed (out));
    g.setGradientFill (thresholdGradient (h, t, { cOut.withBrightness (0.8f).withRotatedHue (0.07f), cOut.withBrightness (0.8f).withRotatedHue (0.03f), cOut.withBrightness (1.0f), cOut.withBrightness (0.5f).withRotatedHue (-0.1f), shadow.withAlpha (0.0f) }));
    g.strokePath (out, stroke);

    const auto accent = findColour (StyleSheet::accentColourId);
    g.setGradientFill (juce::ColourGradient (accent, 0.0f, 0.0f, accent.withRotatedHue (0.1f).withMultipliedLightness (1.5f), 0.0f, separatorY(), false));
    g.strokePath (gain, juce::PathStrokeType (0.7f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

//==============================================================================
bool CompHistGraph::effectDrawingChanged()
{
    // Taken before the || below so that it runs even when the mode has changed; short-circuiting
    // would skip this comparison on that look.
    const bool values = shownValues.changed (*compressor);
    return keyChanged (shownMode, compressor->compressorMode.load()) || values;
}

void CompHistGraph::paintFinish (juce::Graphics& g)
{
    paintShine (g, this);
    paintFade (g, this);
}

void CompHistGraph::paintBackground (juce::Graphics& g)
{
    refreshColors();
    const auto shadow = findColour (StyleSheet::shadowColourId);
    const auto accent = findColour (StyleSheet::accentColourId);
    g.fillAll (shadow);

    const float h = (float) getHeight(), sepY = separatorY();
    // The stop positions below divide by this height. The plain fill is already down by then.
    if (h - sepY <= 0.0f)
        return;
    const auto curve = compressor->readGainCurve();
    const float T = curve.threshold;
    const bool upper = curve.mode == 0 || curve.mode == 3;
    // The curve takes a linear level, so a threshold of -20 dB goes in as 0.1. The result is at
    // least 1 because c divides by it.
    const float gT = juce::jlimit (1.0f, 6.0f, std::abs (CompressorProcessor::gainChangeFor (curve, std::pow (10.0f, T / 20.0f))));
    const float gM = strongestGainChange (curve);

    // Both ends are clear, and a linear gradient carries its end colour on past the end, so the
    // final fillAll leaves the gain area above sepY in the plain shadow colour.
    juce::ColourGradient tint (shadow.withAlpha (0.0f), 0.0f, sepY, shadow.withAlpha (0.0f), 0.0f, h, false);
    for (float y = sepY; y < h; y += 5.0f)
    {
        const float L = levelAtY (juce::jlimit (levelTop(), levelTop() + juce::jmax (0.0f, levelSpan()), (float) (int) y));
        const float gain = CompressorProcessor::gainChangeFor (curve, std::pow (10.0f, L / 20.0f));
        const float a = T != 0.0f ? juce::jmin (1.0f, std::abs (gain / T)) : 0.001f;
        const float b = juce::jmin (1.0f, std::abs (gain / gM));
        const float c = juce::jmin (1.0f, std::abs (gain - gT) / gT);
        const bool acting = upper ? L >= T : L <= T;
        // The tint thins out as the gain change grows. With T = -20, gM = 15 and a gain of -5, a
        // is 0.25 and b is 0.33, so the alpha factor is 0.67 * 0.5 = 0.33; from half the
        // threshold's size on, the tint is gone. On the other side a gain of 0 makes c = 1 and
        // leaves it clear.
        const auto colour = acting ? accent.withRotatedHue (-0.5f * a).withMultipliedAlpha ((1.0f - b) * juce::jmax (0.0f, 1.0f - 2.0f * a))
                                   : accent.withRotatedHue (-0.2f * b).withMultipliedAlpha (1.0f - c).withMultipliedBrightness (0.8f);
        // Limited so that the first stop, at y == sepY, does not replace the clear colour at
        // position 0.
        tint.addColour (juce::jlimit (0.01, 0.99, (double) ((y - sepY) / (h - sepY))), colour);
    }
    g.setGradientFill (tint);
    g.fillAll();
}

void CompHistGraph::paintGrid (juce::Graphics& g, bool gainArea)
{
    static const float levelMarks[] = { 0, -1, -3, -6, -9, -12, -18, -24, -36, -48, -60 };
    static const float gainMarks[] = { 0, 1, 3, 6, 9, 12, 18, 24, 36, 48, 60 };
    static const int labelMarks[] = { 0, 1, 3, 6, 12, 24, 48, 60 };
    const float w = (float) getWidth();
    // A threshold of -20 dB gives 30: the gain lines end with 24, as 36 lies beyond.
    const float gMax = juce::jlimit (6.0f, 60.0f, -1.5f * thresholdDb());
    const auto lineColour = findColour (StyleSheet::outlineColourId);

    float lastBright = 0.0f;
    for (int i = 0; i < 11; ++i)
    {
        const float mark = gainArea ? gainMarks[i] : -levelMarks[i];
        if (gainArea && mark > gMax)
            break;
        // Bright lines are those up to 3 and then each doubling of the last bright one: 0, 1, 3,
        // 6, 12, 24 and 48, while 9, 18, 36 and 60 stay faint.
        const bool bright = mark <= 3.0f || mark == 2.0f * lastBright;
        if (bright)
            lastBright = mark;
        const float y = gainArea ? yOfGain (-mark) : yOfLevel (-mark);
        g.setColour (lineColour.withAlpha ((juce::uint8) (bright ? 0x33 : 0x1a)));
        g.drawLine (4.0f, y, w - 4.0f, y, 1.0f);
    }

    g.setFont (juce::Font (10.0f));
    g.setColour (gainArea ? findColour (StyleSheet::accentColourId).withMultipliedBrightness (1.2f) : findColour (StyleSheet::textColourId));
    int lastTop = -1000;
    for (int mark : labelMarks)
    {
        if (gainArea && (mark == 0 || (float) mark >= gMax))
            continue;
        const float y = gainArea ? juce::jlimit (0.0f, separatorY(), yOfGain ((float) -mark)) : yOfLevel ((float) -mark);
        const int top = (int) y - 10;
        // A label needs to sit at least 11 pixels below the last one drawn, or it is left out.
        // This relies on the marks running down the view in order.
        if (lastTop != -1000 && top <= lastTop + 10)
            continue;
        g.drawText (juce::String (mark), juce::Rectangle<int> (0, top, 20, 20), juce::Justification::centred);
        lastTop = top;
    }
}

void CompHistGraph::paintOverlays (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float thrY = (float) (int) yOfLevel (thresholdDb());

    paintReadouts (g);

    if (w - 4.0f > 4.0f)
    {
        g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0xa8));
        g.fillRect (4.0f, thrY, w - 8.0f, 1.0f);
    }
    paintScaleStrip (g);
    paintSeparator (g);

    paintGrid (g, false);
    paintGrid (g, true);

    if (isMouseButtonDown())
    {
        // The text uses the 10 point font that paintGrid left set in the context.
        g.setColour (findColour (StyleSheet::textColourId));
        g.drawText (juce::String ((double) thresholdDb()), juce::Rectangle<int> (0, (int) thrY, 20, 20), juce::Justification::centred);
    }
}

//==============================================================================
bool CompHistGraph::nearThreshold (float y) const noexcept { return std::abs (y - yOfLevel (thresholdDb())) < 10.0f; }

void CompHistGraph::mouseMove (const juce::MouseEvent& e)
{
    // The base goes first so that the resize cursor has the last word near the threshold line.
    LevelHistoryView::mouseMove (e);
    if (nearThreshold (e.position.y))
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void CompHistGraph::mouseDown (const juce::MouseEvent& e)
{
    // Set here because a press near the threshold does not reach the base's mouseDown.
    pointerX = e.position.x;
    // A press within 10 pixels of the line arms the threshold drag. mouseDrag tests just the sign
    // of the stored value, with -1 meaning no such drag.
    if (nearThreshold (e.position.y))
        thresholdDragStart = compressor->param (CompressorProcessor::thresholdIndex).getValue();
    else
        LevelHistoryView::mouseDown (e);
}

void CompHistGraph::mouseDrag (const juce::MouseEvent& e)
{
    LevelHistoryView::mouseDrag (e);
    if (draggingSeparator || thresholdDragStart < 0.0f)
        return;
    // The threshold goes to the level under the pointer, not by the distance moved, so a line
    // grabbed 8 pixels off jumps to the pointer on the first drag. The jmax keeps the limits in
    // order when the level area has no height.
    const float y = (float) (int) juce::jlimit (levelTop(), levelTop() + juce::jmax (0.0f, levelSpan()), e.position.y);
    auto& threshold = compressor->param (CompressorProcessor::thresholdIndex);
    threshold.updateValue (threshold.toNormalised (levelAtY (y)), true, 0.0);
}

void CompHistGraph::mouseUp (const juce::MouseEvent& e)
{
    LevelHistoryView::mouseUp (e);
    thresholdDragStart = -1.0f;
}
