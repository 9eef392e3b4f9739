#include "ui/style/StyleSheet.h"

StyleSheet::StyleSheet()
{
    setSeedColour (seedColour);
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

const juce::Path& StyleSheet::getEnableIcon()
{
    static const juce::Path icon = []
    {
        juce::Path p;
        p.addCentredArc (0.5f, 0.55f, 0.38f, 0.38f, 0.0f,
                         juce::MathConstants<float>::pi * 0.2f,
                         juce::MathConstants<float>::twoPi - juce::MathConstants<float>::pi * 0.2f, true);
        p.startNewSubPath (0.5f, 0.05f);
        p.lineTo (0.5f, 0.5f);
        return p;
    }();
    return icon;
}

const juce::Path& StyleSheet::getLiveIcon()
{
    static const juce::Path icon = []
    {
        juce::Path p;
        p.addEllipse (0.05f, 0.05f, 0.9f, 0.9f);
        p.addEllipse (0.3f, 0.3f, 0.4f, 0.4f);
        return p;
    }();
    return icon;
}

const juce::Path& StyleSheet::getSwitchIcon()
{
    static const juce::Path icon = []
    {
        juce::Path p;
        p.addRoundedRectangle (0.05f, 0.3f, 0.9f, 0.4f, 0.2f);
        p.addEllipse (0.55f, 0.33f, 0.34f, 0.34f);
        return p;
    }();
    return icon;
}

const juce::Path& StyleSheet::getCrossedCircleIcon()
{
    static const juce::Path icon = []
    {
        juce::Path p;
        p.addEllipse (0.05f, 0.05f, 0.9f, 0.9f);
        p.startNewSubPath (0.18f, 0.82f);
        p.lineTo (0.82f, 0.18f);
        return p;
    }();
    return icon;
}
