// The compressor editor's layouts and painting. Positions are computed in float and truncated
// when placed.
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/CompressorUI.h"
#include "effects/dynamics/DynamicsPainting.h"
#include "effects/dynamics/DynamicsScale.h"
#include "ui/style/StyleSheet.h"

namespace
{
// Places the controls for the current size and open view, then paints the plates, headers and
// labels around them. Every resize, and every refreshUI through its call to resized, picks the
// compact or the full layout; the full one sets the shared side columns before handing over to the
// open view's layout. Many positions are read back from components placed a few lines earlier, so
// the order of the calls matters, and paint in turn reads the finished bounds. The place helper
// skips null components and cuts fractions toward zero.
void place (juce::Component* c, double x, double y, double w, double h)
{
    if (c != nullptr)
        c->setBounds ((int) x, (int) y, (int) w, (int) h);
}
}   // namespace

// Below 150 x 100 the children keep their old bounds. Otherwise one short side is enough for the
// compact layout: 715 x 519 is compact, 715 x 520 is full.
void CompressorUI::resized()
{
    const int W = getWidth(), H = getHeight();
    if (W < 150 || H < 100)
        return;
    if (W < fullWidth || H < fullHeight)
        layOutCompact (W, H);
    else
        layOutFull (W, H);
}

void CompressorUI::layOutCompact (int W, int H)
{
    // The history covers the editor and the curve its level area: nothing else is seen.
    historyGraph.setBounds (-17, 0, W + 17, H);
    // The history is raised first and the curve after it; the other way round the history would
    // cover the curve. Passing false leaves the keyboard focus alone.
    historyGraph.toFront (false);
    // The separator is a fraction of the height. At 0.5 and a height of 300 the curve starts at
    // 160 and takes the remaining 140 px.
    const float y0 = historyGraph.separator * (float) H + 10.0f;
    place (curveGraph.get(), 0, y0, W, (float) H - y0);
    // refreshUI hides the curve when the response view is closed, but the compact layout shows it
    // regardless. layOutFull restores the rule.
    curveGraph->setVisible (true);
    curveGraph->toFront (false);
}

void CompressorUI::layOutFull (int W, int H)
{
    // The width is split into twelve columns, about 59.6 px each at 715. The outer two hold the
    // meters and the view buttons, the ten between them the history.
    const float u = (float) W / 12.0f;
    const bool input = inputButton.getToggleState(), response = responseButton.getToggleState();

    curveGraph->setVisible (response);
    place (&inMeter, (u - 2.0f * u / 3.0f) * 0.5f, 4, 2.0f * u / 3.0f, H / 2);
    place (&responseButton, u / 3.0f + 10.0f, H - 40 - 4, 2.0f * u / 3.0f - 15.0f, 20);
    place (&inputButton, u / 3.0f + 10.0f, H - 20 - 4, 2.0f * u / 3.0f - 15.0f, 20);
    // This hides each knob whose index lies from threshold to release, so the order of the
    // parameter enum decides which knobs leave the input view.
    for (int i = CompressorProcessor::thresholdIndex; i <= CompressorProcessor::releaseIndex; ++i)
        if (auto* k = knobs[i])
            k->setVisible (! input);
    autoReleaseButton.setVisible (! input);
    place (&outMeter, (float) W - 2.0f * u / 3.0f - (u - 2.0f * u / 3.0f) * 0.5f, 4, 2.0f * u / 3.0f, H / 2);
    // Stacked from the bounds just set: at 520 high the meter ends at 264, the makeup button runs
    // from 268 to 283 and the mix knob starts at 287.
    place (&autoMakeupButton, outMeter.getX(), outMeter.getBottom() + 4, 2.0f * u / 3.0f, 15);
    place (knobs[CompressorProcessor::mixIndex], outMeter.getX(), autoMakeupButton.getBottom() + 4, 2.0f * u / 3.0f, 50);

    // The click handlers keep at most one view on, so one of these three layouts runs.
    if (! input && ! response)
        layOutHistoryOnly (W, H);
    if (input)
        layOutInputView (W, H);
    if (response)
        layOutResponseView (W, H);
}

// The knob must have its final bounds first. The button gets half the knob's width, centred, and
// starts 3 px above the knob's bottom: a 92 px knob gives a 46 px button, 23 px in.
void CompressorUI::placeUnder (juce::Component& button, const juce::Component& knob)
{
    const int half = knob.getWidth() / 2;
    place (&button, knob.getX() + 0.5 * half, knob.getBottom() - 15 + 12, half, 15);
}

void CompressorUI::layOutHistoryOnly (int W, int H)
{
    const float u = (float) W / 12.0f;
    place (&historyGraph, u, 0, (float) W - 2.0f * u, H);
    // Sent behind its siblings because the knobs lie on top of it; this also undoes the raise done
    // by the compact layout.
    historyGraph.toBack();
    // The knobs scale with the history. At full size it is 595 x 520, so s is 1115 / 12 = 92 and
    // the row starts at 424. Attack and release are 10 px shorter, which leaves room for the auto
    // release button under the release knob.
    const int s = (historyGraph.getWidth() + historyGraph.getHeight()) / 12;
    const int y = historyGraph.getBottom() - s - 4;
    const int c = W / 2;
    place (knobs[CompressorProcessor::thresholdIndex], c - 2 * s, y, s, s);
    place (knobs[CompressorProcessor::ratioIndex], c - s, y, s, s);
    place (knobs[CompressorProcessor::attackIndex], c, y, s, s - 10);
    place (knobs[CompressorProcessor::releaseIndex], c + 0.8 * s, y, s, s - 10);
    placeUnder (autoReleaseButton, *knobs[CompressorProcessor::releaseIndex]);
}

void CompressorUI::layOutInputView (int W, int H)
{
    const float u = (float) W / 12.0f;
    place (&historyGraph, u, 0, (float) W - 2.0f * u, 2 * H / 3);
    historyGraph.toBack();
    // The history takes the upper two thirds, 346 px of 520. The extra 18 px leave room for the
    // section headers that paint draws above the controls.
    const int top = 2 * H / 3 + 14 + 4;
    place (&eqGraph, 3.0f * u + 4.0f, top, 8.0f * u - 8.0f, H - top - 15);
    place (&bandControls, 3.0f * u + 4.0f, H - 15 - 4, 8.0f * u - 4.0f, 15);
    place (&eqButton, eqGraph.getX() + 4 + 1, eqGraph.getY() + 4 + 1, 15, 15);
    // The button lies inside the equaliser graph's corner, so it has to be in front to be seen and
    // clicked.
    eqButton.toFront (false);

    const float x = u + 4.0f, w = 2.0f * u - 8.0f;
    place (&triggerCombo, x, eqGraph.getY(), w, 15);
    place (&auditionButton, x, triggerCombo.getBottom(), w, 15);
    place (&stereoModeButton, x, auditionButton.getBottom() + 15 + 8, w, 15);
    place (knobs[CompressorProcessor::stereoLinkIndex], x, stereoModeButton.getBottom(), w, 15);
    const int row = stereoModeButton.getBottom();
    // The routing buttons use the second and third thirds of the column; paint writes the row
    // labels in the free first third.
    place (&midByMidButton, x + w / 3.0f, row, w / 3.0f, 15);
    place (&midBySideButton, x + 2.0f * w / 3.0f, row, w / 3.0f, 15);
    place (&sideByMidButton, x + w / 3.0f, row + 15, w / 3.0f, 15);
    place (&sideBySideButton, x + 2.0f * w / 3.0f, row + 15, w / 3.0f, 15);
}

void CompressorUI::layOutResponseView (int W, int H)
{
    const float u = (float) W / 12.0f;
    place (&historyGraph, u, 0, (float) W - 2.0f * u, H - 80 - 4);
    historyGraph.toBack();

    // The curve lines up with the history's level area: its top at 0 dB, its bottom at -60 dB.
    const auto G = historyGraph.getBounds();
    // With a separator of 0.5 and a history 436 px high, top is 228 and span 204. If 0 dB fell at
    // fraction 0.1 and -60 dB at 0.9, the curve would start at 248 and be 163 px high.
    const float top = historyGraph.separator * (float) G.getHeight() + 10.0f;
    const float span = (float) G.getHeight() - top - 4.0f;
    const float p0 = DynamicsScale::fractionOf (-60.0f, historyGraph.rangeDb), p1 = DynamicsScale::fractionOf (0.0f, historyGraph.rangeDb);
    place (curveGraph.get(), G.getX() + 20, (float) G.getY() + top + span * p1, G.getWidth() * 0.66, span * (p0 - p1));

    const int s = (G.getWidth() + G.getHeight()) / 15;
    // Everything below hangs from the curve's bottom, so the curve is placed first. Knee comes
    // before threshold and ratio, and ratio before attack and release, because their right edges
    // are read here.
    const int cb = curveGraph->getBottom();
    auto* knee = knobs[CompressorProcessor::kneeIndex];
    auto* ratio = knobs[CompressorProcessor::ratioIndex];
    place (knobs[CompressorProcessor::lookaheadIndex], u + 16.0f, cb + 8 + 8, s, s - 10);
    place (knee, u + 16.0f + 0.8 * s, cb + 16, s, s - 10);
    place (knobs[CompressorProcessor::thresholdIndex], knee->getRight() + 8, cb + 8, s, s);
    place (ratio, knee->getRight() + 8 + 0.9 * s, cb + 8, s, s);
    place (knobs[CompressorProcessor::attackIndex], ratio->getRight() + 8, cb + 16, s, s - 10);
    place (knobs[CompressorProcessor::releaseIndex], ratio->getRight() + 8 + 0.75 * s, cb + 16, s, s - 10);
    placeUnder (autoReleaseButton, *knobs[CompressorProcessor::releaseIndex]);

    const int xm = 3 * W / 4, ym = cb + 12 + 8;
    const double wm = (2.0 * u - 8.0) * 0.5;
    place (&compressButton, xm, ym, wm, 15);
    place (&expandButton, xm + wm, ym, wm, 15);
    place (&downButton, xm, ym + 15, wm, 15);
    place (&upButton, xm + wm, ym + 15, wm, 15);
    // The 16 px gap makes room for the 12 px "Detector" header.
    place (&peakButton, xm, downButton.getBottom() + 12 + 4, wm, 15);
    place (&rmsButton, xm + wm, downButton.getBottom() + 12 + 4, wm, 15);
}

//==============================================================================
void CompressorUI::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    if (W < 300 || H < 300)
        return;
    refreshColors();
    const float u = (float) W / 12.0f;

    g.setColour (findColour (StyleSheet::widgetColourId));
    // The plate starts 24 px above the response button and its 68 px reach the editor's bottom. It
    // runs 20 px into the centre column, where the next fill in the same colour hides its rounded
    // right corners.
    g.fillRoundedRectangle (u / 3.0f, (float) (responseButton.getY() - 20 - 4), 2.0f * u / 3.0f + 20.0f, 68.0f, 4.0f);
    g.fillRect (u, 0.0f, (float) W - 2.0f * u, (float) H);

    paintHeader2 (g, this, "Views", { u / 3.0f, (float) (responseButton.getY() - 20), 2.0f * u / 3.0f, 15.0f });

    const juce::String view = inputButton.getToggleState() ? "Input" : responseButton.getToggleState() ? "Response"
                                                                                                       : "";
    if (view.isNotEmpty())
    {
        // Written up the left edge, starting 14 px above the bottom.
        const juce::Point<float> pivot (11.5f, (float) H - 7.5f - 4.0f);
        // The pivot is on the text line's centre, 2.5 px left of the text. A quarter turn
        // anticlockwise makes that 2.5 px above the pivot, which puts the text's start 14 px from
        // the bottom and its line between x = 4 and 19.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, pivot.x, pivot.y));
        g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0x80));
        g.setFont (juce::Font (15.0f, juce::Font::italic));
        g.drawText (view, juce::Rectangle<int> (14, H - 15 - 4, 68, 15), juce::Justification::centredLeft, true);
        // Turns back around the same pivot, since the headers and labels below need the upright
        // coordinates.
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, pivot.x, pivot.y));
    }

    // A hidden control gets no header. A width factor of 2 stretches the header over a pair of
    // equal buttons, with the left one passed in.
    const auto header = [&] (const juce::Component& c, const char* text, int widthFactor) {
        if (c.isVisible())
            paintHeader2 (g, this, text, { (float) c.getX(), (float) c.getY() - 12.0f, (float) (c.getWidth() * widthFactor), 12.0f });
    };
    header (compressButton, "Mode", 2);
    header (triggerCombo, "Trigger", 1);
    header (eqGraph, "Input Filter", 1);
    header (stereoModeButton, "Stereo", 1);
    header (peakButton, "Detector", 2);

    // refreshUI shows or hides the four routing buttons together, so testing one is enough. Each
    // label is as wide as a button and ends where its row's first button begins.
    if (midByMidButton.isVisible())
    {
        g.setColour (findColour (StyleSheet::textColourId));
        const int w = midByMidButton.getWidth();
        g.drawText ("M -> ", juce::Rectangle<int> (midByMidButton.getX() - w, midByMidButton.getY(), w, 15), juce::Justification::centred);
        g.drawText ("S  -> ", juce::Rectangle<int> (sideByMidButton.getX() - w, sideByMidButton.getY(), w, 15), juce::Justification::centred);
    }
}
