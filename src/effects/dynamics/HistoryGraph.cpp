/*
 * Supplies what is Curvette's own in the shared level history: the gain scale, the colours of the
 * traces, the glow behind them and the grids and labels in front. The base class keeps the rings
 * and the scrolling image and calls the overrides here from its paint() and frameChanged(). Traces
 * go into the image once, when their columns are new, while background and overlays are drawn
 * afresh in each paint. All vertical positions come from yOfGain() and the base's yOfLevel(), so
 * traces, grids and labels stay aligned when the separator moves.
 */
#include "effects/dynamics/HistoryGraph.h"
#include "effects/dynamics/CurvetteAP.h"
#include "effects/dynamics/DynamicsPainting.h"
#include "effects/dynamics/DynamicsScale.h"
#include "ui/style/IconPaths.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

namespace
{
LevelHistoryView::Style curvetteStyle()
{
    LevelHistoryView::Style style;
    style.defaultSeparator = 0.15f;
    style.levelBottomMargin = 10.0f;
    style.minBatch = 10;
    style.zoomPerPixel = 50.0f;
    style.zoomIcon = IconPaths::plus();
    style.roundMarkers = true;
    return style;
}

/** A vertical gradient over the image with the level band's stops at 0.69, 0.72 and 0.75. */
juce::ColourGradient bandGradient (float h, std::array<juce::Colour, 5> colours)
{
    // The first colour sits at the top edge and the last at the bottom. The stops between are
    // fixed proportions of the image height and do not follow the separator.
    juce::ColourGradient gradient (colours[0], 0.0f, 0.0f, colours[4], 0.0f, h, false);
    gradient.addColour (0.69, colours[1]);
    gradient.addColour (0.72, colours[2]);
    gradient.addColour (0.75, colours[3]);
    return gradient;
}

constexpr int labelMarks[] = { 0, 1, 3, 6, 12, 24, 48, 60 };
}   // namespace

HistoryGraph::HistoryGraph (CurvetteAP* effectToShow)
    : LevelHistoryView (effectToShow->settingsTree, effectToShow->historyRate, effectToShow->rmsInQueue, effectToShow->gainQueue,
                        effectToShow->rmsOutQueue, curvetteStyle()),
      processor (effectToShow)
{
}

HistoryGraph::~HistoryGraph() = default;

// Maps the gain to v, 0 at +60 dB and 1 at -60 dB, then to pixels. With the separator at y = 120,
// +60 dB gives 4, 0 dB gives 0.5 * 100 + 4 = 54 and -60 dB gives 104. With less than 20 px above
// the separator the scale factor turns negative, and the limits keep the result between 0 and the
// separator.
float HistoryGraph::yOfGain (float gainDb) const noexcept
{
    const float sepY = separatorY();
    const float v = gainDb < -60.0f ? 1.0f : 1.0f - (juce::jmin (gainDb, 60.0f) + 60.0f) / 120.0f;
    return juce::jlimit (0.0f, juce::jmax (0.0f, sepY), v * (sepY - 20.0f) + 4.0f);
}

//==============================================================================
void HistoryGraph::drawTraces (juce::Graphics& g, const juce::Path& in, const juce::Path& out, const juce::Path& gain)
{
    const float h = (float) historyImage.getHeight();
    const auto shadow = findColour (StyleSheet::shadowColourId);
    const auto I = findColour (StyleSheet::widgetColourId).withRotatedHue (-0.07f).withMultipliedSaturation (0.8f);
    const auto O = findColour (StyleSheet::outlineColourId).withRotatedHue (0.02f).withAlpha ((juce::uint8) 128);
    const auto P = findColour (StyleSheet::outlineColourId).withRotatedHue (0.06f).withMultipliedLightness (0.6f);
    const juce::PathStrokeType stroke (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    const auto black = juce::Colours::black;

    // The order sets what covers what: the input's area and line first, the translucent output
    // over them, the gain line last. Areas use closed() copies, so the strokes follow only the
    // traces and not the image's bottom edge.
    g.setGradientFill (bandGradient (h, { I.withMultipliedBrightness (0.4f), I.withMultipliedBrightness (0.3f), I.withMultipliedBrightness (0.1f), black, shadow.withAlpha (0.0f) }));
    g.fillPath (closed (in));
    g.setGradientFill (bandGradient (h, { I.withMultipliedBrightness (0.5f).withRotatedHue (0.1f).withMultipliedLightness (0.8f),
                                          I.withMultipliedBrightness (0.9f).withRotatedHue (0.05f), I.withMultipliedBrightness (1.3f), I, black }));
    g.strokePath (in, stroke);

    g.setGradientFill (bandGradient (h, { O.withRotatedHue (-0.02f), O.withRotatedHue (-0.02f).withMultipliedBrightness (1.2f), O,
                                          O.withRotatedHue (0.07f).withMultipliedBrightness (0.4f).withAlpha ((juce::uint8) 64), shadow.withAlpha ((juce::uint8) 64) }));
    g.fillPath (closed (out));
    g.setGradientFill (bandGradient (h, { P.withBrightness (0.8f).withRotatedHue (0.07f), P.withBrightness (0.8f).withRotatedHue (0.03f), P.withBrightness (1.0f),
                                          P.withBrightness (0.6f).withRotatedHue (-0.1f), shadow.withAlpha (0.0f) }));
    g.strokePath (out, stroke);

    const auto accent = findColour (StyleSheet::accentColourId);
    // This gradient ends at the separator, as the gain has only the upper band.
    g.setGradientFill (juce::ColourGradient (accent, 0.0f, 0.0f, accent.withRotatedHue (0.1f).withMultipliedLightness (1.5f), 0.0f, separatorY(), false));
    g.strokePath (gain, juce::PathStrokeType (0.7f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

//==============================================================================
void HistoryGraph::paintBackground (juce::Graphics& g)
{
    refreshColors();
    const auto shadow = findColour (StyleSheet::shadowColourId);
    g.fillAll (shadow);

    // The glow brightens and turns with the output level.
    const float m = processor->outNode.getOutputLevel (-1);
    // Maps -60..0 dB to 0..1: -30 dB gives 0.5, which turns the hue by 0.05 and raises the
    // lightness by 15 %. A level of 0 has no finite decibel value and is caught before the
    // conversion.
    const float v = m > 0.0f ? juce::jlimit (0.0f, 1.0f, (DynamicsScale::toDecibels (m) + 60.0f) / 60.0f) : 0.0f;
    const float h = (float) getHeight(), sepY = separatorY();
    const auto glow = findColour (StyleSheet::widgetColourId)
                          .withBrightness (0.6f)
                          .withSaturation (0.7f)
                          .withRotatedHue (0.1f * v)
                          .withMultipliedLightness (1.0f + 0.3f * v)
                          .withAlpha ((juce::uint8) 168);
    // Transparent at the separator and at the bottom edge, with the glow halfway between, so the
    // gain band keeps the plain background.
    juce::ColourGradient gradient (shadow.withAlpha (0.0f), 0.0f, sepY, shadow.withAlpha (0.0f), 0.0f, h, false);
    gradient.addColour (0.5, glow);
    g.setGradientFill (gradient);
    g.fillAll();
}

void HistoryGraph::paintOverlays (juce::Graphics& g)
{
    paintReadouts (g);
    paintScaleStrip (g);
    // paintReadouts() may have left a 12 point font set, so the labels' size is chosen after it.
    g.setFont (juce::Font (10.0f));
    paintSeparator (g);
    paintLevelGrid (g, findColour (StyleSheet::outlineColourId), 4.0f, (float) getWidth() - 4.0f, [this] (float dB) { return yOfLevel (dB); });
    paintLevelLabels (g);
    paintGainGrid (g);
}

void HistoryGraph::paintLevelLabels (juce::Graphics& g)
{
    g.setColour (findColour (StyleSheet::textColourId));
    // A label within 10 px of the previous one is left out.
    int lastTop = 0;
    for (int mark : labelMarks)
    {
        const int top = (int) (yOfLevel ((float) -mark) - 10.0f);
        if (lastTop != 0 && top <= lastTop + 10)
            continue;
        g.drawText (juce::String (mark), juce::Rectangle<int> (0, top, 20, 20), juce::Justification::centred);
        lastTop = top;
    }
}

void HistoryGraph::paintGainGrid (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const auto line = findColour (StyleSheet::outlineColourId);
    for (int mark : { 3, 6, 9, 12, 18, 24, 36, 48, 60 })
        for (float sign : { -1.0f, 1.0f })
        {
            const float y = yOfGain (sign * (float) mark);
            g.setColour (line.withAlpha ((juce::uint8) (mark == 3 ? 51 : 26)));
            g.drawLine (4.0f, y, w - 4.0f, y, 1.0f);
        }

    g.setColour (findColour (StyleSheet::accentColourId).withMultipliedBrightness (1.2f));
    // Both start at the 0 dB line and then hold the top of the last label drawn on their side, so
    // labels thin out as the band shrinks. With the separator at y = 120, the 0 dB line is at 54
    // and the upper labels drawn are 1, 24 and 48, with tops near 43, 24 and 4.
    float below = yOfGain (0.0f), above = yOfGain (0.0f);
    for (int mark : labelMarks)
    {
        if (mark == 0)
            continue;
        const float lowTop = yOfGain ((float) -mark) - 10.0f;
        if (below == 0.0f || lowTop > below + 10.0f)
        {
            g.drawText ("-" + juce::String (mark), juce::Rectangle<int> (0, (int) lowTop, 20, 20), juce::Justification::centred);
            below = lowTop;
        }
        const float highTop = yOfGain ((float) mark) - 10.0f;
        // The second test drops labels that would start at or above the top edge.
        if (highTop < above - 10.0f && highTop > 0.0f)
        {
            g.drawText (juce::String (mark), juce::Rectangle<int> (0, (int) highTop, 20, 20), juce::Justification::centred);
            above = highTop;
        }
    }
}

void HistoryGraph::paintFinish (juce::Graphics& g) { paintShine (g, this); }

bool HistoryGraph::effectDrawingChanged()
{
    // Asked before the return, because || would skip it whenever the output level had changed, and
    // the stored values would then lag behind what this frame shows.
    const bool values = shownValues.changed (*processor);
    return keyChanged (shownOutputLevel, processor->outNode.getOutputLevel (-1)) || values;
}
