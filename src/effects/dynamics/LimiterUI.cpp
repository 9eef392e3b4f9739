/*
 * Builds one knob per parameter in index order, which the panel's layout relies on to pick out the
 * three it places.
 */
#include "effects/dynamics/LimiterUI.h"
#include "effects/dynamics/LimiterProcessor.h"

LimiterUI::LimiterControls::~LimiterControls()
{
    for (int i = sliders.size(); --i >= 0;)
        sliders.remove (i);
}

void LimiterUI::LimiterControls::paint (juce::Graphics&) { refreshColors(); }

void LimiterUI::LimiterControls::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 450 x 250 the side is 112, putting the knobs at x = 56, 168 and 280 with y = 56.
    const float q = (float) juce::jmax (w / 4, h / 4);
    const bool row = w > h;
    for (int k = 0; k < 3; ++k)
    {
        if (auto* knob = sliders[LimiterProcessor::thresholdIndex + k])
        {
            const float along = (0.5f + (float) k) * q;
            knob->setBounds (row ? (int) along : (int) (0.5f * q), row ? (int) (0.5f * q) : (int) along, (int) q, (int) q);
        }
    }
}

LimiterUI::LimiterUI (LimiterProcessor& p) : processor (p)
{
    for (int i = 0; i < processor.getNumParams(); ++i)
        controls.addAndMakeVisible (controls.sliders.add (new TW_Slider (processor.getMidiParam (i))));
    addAndMakeVisible (controls);
    // Comes last because setting the size triggers resized, which lays out the knobs added above.
    setSize (450, 250);
}

LimiterUI::~LimiterUI() = default;

void LimiterUI::resized() { controls.setBounds (getLocalBounds()); }
