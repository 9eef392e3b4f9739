/*
 * Draws a probability sequence as a bar chart and turns presses and drags on it into new chances.
 * Edits go straight into the sequencer and paint reads them back from there, so the one copy kept
 * is the snapshot that frameChanged compares against. frameChanged and paint both feed
 * readTransport's result to playLineX, so the change test and the drawn line share one
 * calculation. With a null sequencer the bars stand at zero and edits are ignored.
 */
#include "effects/dynamics/ChanceSequenceUI.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

#include <cstring>

ChanceSequenceUI::ChanceSequenceUI (ProbabilitySequencer* sequenceToShow) : SyncRepaintProxy (this), sequencer (sequenceToShow)
{
    maxRepaintsPerSecond = 10.0f;
    setOpaque (true);
    // With this on, JUCE repaints on a press or release but not during a drag, so mouseDown needs
    // no repaint while mouseDrag asks for its own.
    setRepaintsOnMouseActivity (true);
}

ChanceSequenceUI::~ChanceSequenceUI() = default;

bool ChanceSequenceUI::frameChanged()
{
    const auto [position, beats] = readTransport();
    const int lineX = playLineX (getWidth(), position, beats);
    const int step = sequencer != nullptr ? sequencer->currentStep.load() : -1;
    // One local copy serves both the comparison and the record, so a chance written meanwhile is
    // caught at the next look. Comparing bytes lets a stored NaN equal itself.
    std::array<float, ProbabilitySequencer::numSteps> chances {};
    for (int i = 0; i < ProbabilitySequencer::numSteps; ++i)
        chances[(size_t) i] = sequencer != nullptr ? sequencer->getProbability (i) : 0.0f;

    // A standing transport over an untouched sequence draws the same picture again.
    if (lineX == lookedLineX && step == lookedStep && std::memcmp (chances.data(), lookedChances.data(), sizeof (chances)) == 0)
        return false;
    lookedLineX = lineX;
    lookedStep = step;
    lookedChances = chances;
    return true;
}

void ChanceSequenceUI::mouseDown (const juce::MouseEvent& e) { setProbability (e); }

void ChanceSequenceUI::mouseDrag (const juce::MouseEvent& e)
{
    setProbability (e);
    repaint();
}

void ChanceSequenceUI::setProbability (const juce::MouseEvent& e)
{
    const int w = getWidth(), h = getHeight();
    const auto pos = e.getPosition();
    if (sequencer == nullptr || w <= 0 || h <= 0 || pos.x < 0 || pos.x > w)
        return;

    // Without the limit, x == w would give step 16, one past the last; 16 * 0.99 truncates to 15.
    // With w = 320, x = 110 gives 5.5, so step 5.
    const float f = juce::jmin (0.99f, (float) pos.x / (float) w);
    const int step = (int) ((float) ProbabilitySequencer::numSteps * f);
    sequencer->setProbability (step, juce::jlimit (0.0f, 1.0f, 1.0f - (float) pos.y / (float) h));
}

int ChanceSequenceUI::playLineX (int width, double quarterNotes, int beatsPerBar) noexcept
{
    // With width 400 and 4 beats, 9 quarters are 2.25 bars and put the line at x = 100; -1 quarter
    // gives -100.
    const double bars = quarterNotes / (double) (beatsPerBar > 0 ? beatsPerBar : 4);
    // The fraction keeps the sign: before the song start the line stands left of the view.
    const double fraction = bars - std::trunc (bars);
    return (int) ((double) width * fraction);
}

std::pair<double, int> ChanceSequenceUI::readTransport() const noexcept
{
    const auto info = sharedData->playHead.getPositionInfo();
    const double ppq = info.getPpqPosition().orFallback (0.0);
    const auto signature = info.getTimeSignature();
    const int beats = signature.hasValue() && signature->numerator > 0 ? signature->numerator : 4;
    // An infinite or NaN position would become a NaN in playLineX, whose conversion to int is
    // undefined.
    return { std::isfinite (ppq) ? ppq : 0.0, beats };
}

bool ChanceSequenceUI::isLightMode()
{
    auto* lf = StyleSheet::getDefault();
    if (lf == nullptr)
        return false;
    const auto seed = lf->findColour (StyleSheet::seedColourId);
    // The largest channel is the HSV brightness: 128 counts as light, 127 as dark.
    return (float) juce::jmax (seed.getRed(), seed.getGreen(), seed.getBlue()) / 255.0f >= 0.5f;
}

void ChanceSequenceUI::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 80)
        return;

    refreshColors();
    const bool light = isLightMode();
    const auto base = findColour (StyleSheet::outlineColourId);

    // Four beat columns, each fading from A at its left to B at its right.
    const auto a = base.withBrightness (light ? 0.45f : 0.25f);
    const auto b = base.withBrightness (light ? 0.3f : 0.1f);
    juce::ColourGradient columns (a, 0.0f, 0.0f, b, (float) w, 0.0f, false);
    // Paired stops almost on top of each other make the hard edge between columns: at 800 pixels,
    // 0.25 to 0.2501 is 0.08 of a pixel.
    const std::pair<double, juce::Colour> stops[] = { { 0.25, b }, { 0.2501, a }, { 0.5, b }, { 0.501, a }, { 0.75, b }, { 0.7501, a } };
    for (const auto& [at, colour] : stops)
        columns.addColour (at, colour);
    g.setGradientFill (columns);
    g.fillAll();

    const float slot = (float) (w - 8) / (float) ProbabilitySequencer::numSteps;
    const int fired = sequencer != nullptr ? sequencer->currentStep.load() : -1;
    const auto barColour = base.withBrightness (light ? 0.3f : 0.6f);
    const auto accent = findColour (StyleSheet::accentColourId);
    for (int i = 0; i < ProbabilitySequencer::numSteps; ++i)
    {
        const float stored = sequencer != nullptr ? sequencer->getProbability (i) : 0.0f;
        // jlimit lets a NaN through, hence the separate test.
        const float p = std::isnan (stored) ? 0.0f : juce::jlimit (0.0f, 1.0f, stored);
        // With h = 100, a chance of 0.75 draws from y = 26 to 99, and a chance of 0 leaves a 1
        // pixel stub from 98 to 99.
        const float top = juce::jmin ((float) h * (1.0f - p), (float) h - 3.0f);
        const float height = juce::jmax (1.0f, (float) (h - 2) - top);
        const auto c = i == fired ? accent : barColour;
        const juce::Rectangle<float> bar (4.0f + (float) i * slot + 1.0f, top + 1.0f, slot - 2.0f, height);

        // The shading spans the view's height, not the bar's, so neighbouring bars match at equal
        // heights.
        g.setGradientFill (juce::ColourGradient (c.withMultipliedBrightness (0.85f), 0.0f, 0.0f,
                                                 c.withMultipliedBrightness (0.33f), 0.0f, (float) h, false));
        g.fillRect (bar);
        g.setGradientFill (juce::ColourGradient (c.withMultipliedBrightness (1.05f), 0.0f, 0.0f,
                                                 c.withMultipliedBrightness (0.75f), 0.0f, (float) h, false));
        g.drawRect (bar, 1.0f);
    }

    if (h >= 5)
    {
        const auto [position, beats] = readTransport();
        g.setColour (accent);
        g.fillRect (playLineX (w, position, beats), 2, 1, h - 4);
    }

    paintFade (g, this);
    paintShine (g, this);

    g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0x99));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("Measure", juce::Rectangle<int> (14, 5, 50, 12), juce::Justification::centredLeft, true);
    // A quarter turn to the left about (10, h) stands the text box on the left edge, with its
    // right-justified end at y = 17, level with the bottom of the "Measure" box.
    const auto upward = juce::AffineTransform::rotation (-1.57f, 10.0f, (float) h);
    g.addTransform (upward);
    g.drawText ("Chance", juce::Rectangle<int> (5, h - 10, h - 12, 12), juce::Justification::centredRight, true);
    g.addTransform (upward.inverted());
}
