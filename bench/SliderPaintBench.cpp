#include "parameters/ParameterReferencer.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/TW_Slider.h"
#include <benchmark/benchmark.h>

// One paint of a 60 x 60 knob. Arg 0: nothing changed (cached layers only); arg 1: a new value
// (two layers re-rendered); arg 2: a new accent colour (all four drawings recoloured and parsed).
static void BM_Slider_PaintKnob (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    StyleSheet::installIfMissing();
    MidiParam param ("Drive", juce::NormalisableRange<float> (0.0f, 1.0f));
    param.updateValue (0.3f, false, 0.0);
    TW_Slider slider (&param);
    slider.setSize (60, 60);
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    const juce::Colour accents[] = { juce::Colours::orange, juce::Colours::teal };
    size_t i = 0;
    for (auto _ : state)
    {
        ++i;
        if (state.range (0) == 1)
            param.updateValue ((i % 2) != 0 ? 0.3f : 0.6f, false, 0.0);
        else if (state.range (0) == 2)
            param.getValueObject()->colour = accents[i % 2];
        juce::Graphics g (image);
        slider.paint (g);
    }
}
BENCHMARK (BM_Slider_PaintKnob)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
