/*
 * Draws three bands' thresholds, ratios and output levels, and turns a horizontal drag into a new
 * threshold. frameChanged() gathers the values that paint() draws, so the two must read the same
 * parameters; both get the level mark from markEnd(). Parameter groups run low, middle, high while
 * the rows run the other way, which rowTop() allows for when drawing and mouseDrag() when it picks
 * a band.
 */
#include "effects/dynamics/BandedAudioLevelIndicators.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** A parameter's normalised value, 0 without a value object. */
float normalisedOf (MidiParam* p)
{
    return p != nullptr && p->getValueObject() != nullptr ? p->getValue() : 0.0f;
}
}   // namespace

BandedAudioLevelIndicators::BandedAudioLevelIndicators (MBandCompressorProcessor& p) : processor (p)
{
    maxRepaintsPerSecond = 20.0f;
}

BandedAudioLevelIndicators::~BandedAudioLevelIndicators() = default;

bool BandedAudioLevelIndicators::frameChanged()
{
    // Parameters per band: the first three belong to no band, and the rest split evenly. A band's
    // threshold is its group's first parameter and the ratio its second.
    const int k = (processor.getNumParams() - 3) / 3;
    std::array<float, 9> now {};
    for (int b = 0; b < 3; ++b)
    {
        now[(size_t) (3 * b)] = normalisedOf (processor.getMidiParam (3 + b * k));
        now[(size_t) (3 * b + 1)] = normalisedOf (processor.getMidiParam (4 + b * k));
        now[(size_t) (3 * b + 2)] = markEnd (b);
    }
    return keyChanged (shown, now);
}

int BandedAudioLevelIndicators::rowAt (int y, int height) noexcept
{
    // At least 1, so a height under 3 cannot cause a division by zero. With a height of 125 a
    // third is 41, and y = 124 gives row 3, which the clamp brings back to 2.
    const int third = juce::jmax (1, height / 3);
    return juce::jlimit (0, 2, y >= 0 ? y / third : -1);
}

float BandedAudioLevelIndicators::markEnd (int group) const
{
    auto* threshold = processor.getMidiParam (3 + group * MBandCompressorProcessor::paramsPerBand);
    if (threshold == nullptr)
        return 0.0f;
    const float level = processor.getBandLevel ((MBandCompressorProcessor::Band) group);
    return threshold->convertTo0to1 (level) * (float) getWidth();
}

void BandedAudioLevelIndicators::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const int h = getHeight();
    g.setGradientFill (juce::ColourGradient (findColour (StyleSheet::outlineColourId), 0.0f, 0.0f, findColour (StyleSheet::backgroundColourId), w, 0.0f, false));
    g.fillAll();

    const int k = (processor.getNumParams() - 3) / 3;
    for (int b = 0; b < 3; ++b)
    {
        const float t = normalisedOf (processor.getMidiParam (3 + b * k));
        const float r = normalisedOf (processor.getMidiParam (4 + b * k));
        // The bar runs from the threshold to the right edge: with w = 200 and t = 0.75, d is 50
        // and the bar starts at 150. The shading ends sooner for a higher ratio, at 176 for r =
        // 0.5. The extra 1 keeps the gradient's two ends a pixel apart when r is 1.
        const float d = (1.0f - t) * w;
        const float y = (float) rowTop (b);
        g.setGradientFill (juce::ColourGradient (findColour (StyleSheet::outlineColourId), w - d, 0.0f, findColour (StyleSheet::shadowColourId), (w + 1.0f) - r * d, 0.0f, false));
        g.fillRect (w - d, y, d, 30.0f);
        g.setColour (findColour (StyleSheet::outlineColourId));
        g.drawRect (w - d, y, d + 1.0f, 30.0f, 1.0f);
    }

    g.setColour (juce::Colours::green);
    for (int b = 0; b < 3; ++b)
    {
        // The line is 15 thick and centred in the 30 high row, so the bar stays visible above and
        // below the mark.
        const float y = (float) (rowTop (b) + 15);
        const float end = markEnd (b);
        if (end > 0.0f)
            g.drawLine (0.0f, y, end, y, 15.0f);
    }

    g.setColour (findColour (StyleSheet::textColourId));
    g.drawRect (0.0f, 0.0f, w, (float) (h - 1), 1.0f);
}

void BandedAudioLevelIndicators::mouseDrag (const juce::MouseEvent& e)
{
    const int w = getWidth();
    if (w <= 0)
        return;
    // Rows run high, middle, low from the top; the parameter groups low, middle, high.
    const auto group = (MBandCompressorProcessor::Band) (2 - rowAt (e.getPosition().y, getHeight()));
    auto& threshold = processor.compressorFor (group).param (CompressorProcessor::thresholdIndex);
    // The pointer may leave the display during a drag, hence the clamp: at 200 wide, x = 50 sets
    // 0.25 and x = -10 sets 0.
    threshold.updateValue (juce::jlimit (0.0f, 1.0f, (float) e.getPosition().x / (float) w), true, 0.0);
    repaint();
}
