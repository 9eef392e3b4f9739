/*
 * Builds the editor's child controls from the processor's parameters, places them at fixed
 * positions, with only the band display following the width, and paints two captions measured from
 * the right edge.
 */
#include "effects/dynamics/MBandCompressorUI.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "ui/style/StyleSheet.h"

MBandCompressorUI::MBandCompressorUI (MBandCompressorProcessor& p) : processor (p)
{
    meter = std::make_unique<BandedAudioLevelIndicators> (processor);
    addAndMakeVisible (*meter);
    midMixKnob = std::make_unique<TW_Slider> (processor.getMidiParam (1));
    hiMixKnob = std::make_unique<TW_Slider> (processor.getMidiParam (2));
    // Index 4 is the low band's ratio: three mixes take 0 to 2, then the low group starts with its
    // threshold at 3.
    loRatioKnob = std::make_unique<TW_Slider> (processor.getMidiParam (4));
    for (auto* knob : { midMixKnob.get(), hiMixKnob.get(), loRatioKnob.get() })
        addAndMakeVisible (*knob);
    // Comes last because setting the size calls resized(), which dereferences all four children.
    setSize (400, 200);
}

MBandCompressorUI::~MBandCompressorUI()
{
    loRatioKnob.reset();
    hiMixKnob.reset();
    midMixKnob.reset();
    meter.reset();
}

void MBandCompressorUI::resized()
{
    const int w = getWidth();
    midMixKnob->setBounds (10, 20, 35, 35);
    hiMixKnob->setBounds (10, 60, 35, 35);
    loRatioKnob->setBounds (10, 100, 35, 35);
    // At width 400 the display is 260 wide; below 140 the limit prevents a negative width.
    meter->setBounds (50, 20, juce::jmax (0, w - 140), 120);
}

void MBandCompressorUI::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (findColour (StyleSheet::backgroundColourId));
    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("slope", w - 100, 10, 70, 17, juce::Justification::centred, false);
    g.drawText ("thres", w - 70, 10, 70, 17, juce::Justification::centred, false);
}
