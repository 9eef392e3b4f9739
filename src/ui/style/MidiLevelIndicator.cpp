/*
 * Paints the lamps from one level reading and remembers it, so frameChanged reports a new frame
 * only while the source's reading differs from it; without a source the level counts as 0.
 */
#include "ui/style/MidiLevelIndicator.h"
#include "framework/InternalPlugin.h"

MidiLevelIndicator::~MidiLevelIndicator() = default;

int MidiLevelIndicator::lampCount (int width, int height) noexcept
{
    const int q = width > 0 ? height / width : 0;
    return q < 4 ? 4 : juce::jmin (12, q);
}

float MidiLevelIndicator::lampBrightness (float level, int n, int k) noexcept
{
    // Spreads the level over the lamps: 0.5 with n = 5 gives 2.5, so lamps 0 and 1 are full, lamp
    // 2 is half lit and the rest are dark.
    return juce::jlimit (0.0f, 1.0f, level * (float) n - (float) k);
}

bool MidiLevelIndicator::frameChanged()
{
    return (source != nullptr ? source->getMidiLevel (index) : 0.0f) != paintedLevel;
}

void MidiLevelIndicator::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int n = lampCount (w, h);
    const float level = source != nullptr ? source->getMidiLevel (index) : 0.0f;
    paintedLevel = level;

    const float s = (float) h / (float) n;
    const float d = s - 1.0f;
    const float x = (float) (w / 2) - s / 2.0f + 0.5f;

    for (int k = 0; k < n; ++k)
    {
        const float y = (float) h - (float) (k + 1) * s + 0.5f;
        g.setColour (juce::Colours::yellow.withMultipliedBrightness (lampBrightness (level, n, k)));
        g.fillEllipse (x, y, d, d);
    }
}
