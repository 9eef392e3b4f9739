/*
 * Shows a folder button, a view of the impulse refreshed by a 500 ms timer, and knobs for the
 * processor's parameters, of which resized places the first.
 */
#include "effects/time/FIRImpulseFilterUI.h"
#include "effects/time/ConvolutionProcessor.h"
#include "ui/style/StyleSheet.h"

FIRImpulseFilterUI::FIRImpulseFilterUI (ConvolutionProcessor& p) : processor (p)
{
    if (auto* style = StyleSheet::getDefault())
        loadButton.setImages (&style->folderIcon, nullptr, nullptr, &style->folderIcon);
    loadButton.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    loadButton.setWantsKeyboardFocus (false);
    loadButton.addListener (this);
    addAndMakeVisible (loadButton);

    histogram = std::make_unique<IR_Histogram> (&processor);
    histogram->startTimer (500);
    addAndMakeVisible (*histogram);

    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        auto* knob = sliders.add (new TW_Slider (processor.getControlParameter (i)));
        knob->style = 7;
        addAndMakeVisible (knob);
    }
    // This runs resized, which uses the histogram unconditionally, so the view must exist by now.
    setSize (300, 120);
}

FIRImpulseFilterUI::~FIRImpulseFilterUI()
{
    // The view holds a pointer to the processor and runs a timer, so it goes before the rest.
    histogram = nullptr;
    loadButton.removeListener (this);
    for (int i = sliders.size(); --i >= 0;)
        sliders.remove (i);
}

void FIRImpulseFilterUI::resized()
{
    const int w = getWidth(), h = getHeight();
    // The button keeps to the top right corner and the view to the bottom edge, whatever the size.
    loadButton.setBounds (w - 42, 2, 40, 40);
    if (! sliders.isEmpty())
        sliders.getFirst()->setBounds (10, 10, 20, 100);
    histogram->setBounds (10, h - 72, w - 20, 70);
}
