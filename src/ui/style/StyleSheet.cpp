#include "ui/style/StyleSheet.h"

StyleSheet::StyleSheet()
{
    setSeedColour (seedColour);
    buildIcons();
}

StyleSheet::~StyleSheet() = default;

StyleSheet* StyleSheet::getDefault()
{
    return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

void StyleSheet::setSeedColour (juce::Colour seed)
{
    seedColour = seed;
    const int count = lastColourId - firstColourId + 1;
    for (int i = 0; i < count; ++i)
    {
        // Hues walk around the seed; brightness alternates so neighbours stay apart.
        const float hue = std::fmod (seed.getHue() + (float) i / (float) count, 1.0f);
        const float brightness = i == 0 ? 0.12f : (i % 2 == 0 ? 0.85f : 0.65f);
        setColour (firstColourId + i, juce::Colour::fromHSV (hue, seed.getSaturation(), brightness, 1.0f));
    }
    setColour (accentColourId, seed);
}

void StyleSheet::buildIcons()
{
    enableIcon.clear();
    enableIcon.addCentredArc (0.5f, 0.55f, 0.38f, 0.38f, 0.0f,
                              juce::MathConstants<float>::pi * 0.2f,
                              juce::MathConstants<float>::twoPi - juce::MathConstants<float>::pi * 0.2f, true);
    enableIcon.startNewSubPath (0.5f, 0.05f);
    enableIcon.lineTo (0.5f, 0.5f);

    liveIcon.clear();
    liveIcon.addEllipse (0.05f, 0.05f, 0.9f, 0.9f);
    liveIcon.addEllipse (0.3f, 0.3f, 0.4f, 0.4f);

    switchIcon.clear();
    switchIcon.addRoundedRectangle (0.05f, 0.3f, 0.9f, 0.4f, 0.2f);
    switchIcon.addEllipse (0.55f, 0.33f, 0.34f, 0.34f);

    crossedCircleIcon.clear();
    crossedCircleIcon.addEllipse (0.05f, 0.05f, 0.9f, 0.9f);
    crossedCircleIcon.startNewSubPath (0.18f, 0.82f);
    crossedCircleIcon.lineTo (0.82f, 0.18f);
}
