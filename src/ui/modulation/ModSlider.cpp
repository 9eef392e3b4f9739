/*
 * Draws a modulator's output behind a percent slider and tells when those bars need a new frame.
 * frameChanged() builds its key from the same things paint() draws from: the modulator, its output
 * and its colour.
 */
#include "ui/modulation/ModSlider.h"
#include "ui/style/KeyChanged.h"

ModSlider::ModSlider (juce::ReferenceCountedObjectPtr<AutoMod> mod)
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox), SyncRepaintProxy (this), modulator (std::move (mod))
{
    setRange (-100.0, 100.0, 0.0);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 100, 20);
    setNumDecimalPlacesToDisplay (0);
    setTextValueSuffix (" %");
}

ModSlider::~ModSlider() = default;

bool ModSlider::frameChanged()
{
    const auto* mod = modulator.get();
    return keyChanged (shown, { mod, mod != nullptr ? mod->output.load() : 0.0f, mod != nullptr ? mod->colour.getARGB() : 0u });
}

void ModSlider::paint (juce::Graphics& g)
{
    if (modulator != nullptr)
    {
        const float w = (float) getWidth(), h = (float) getHeight();
        const float middle = (float) (getHeight() / 2);
        // Output 1 maps to y = 0, output 0 to half the height and -1 to the bottom; at a height of
        // 106, an output of 0.5 gives 26.5.
        const float y = h * (1.0f - modulator->output.load()) / 2.0f;
        const auto colour = modulator->colour;
        g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0x1a), 0.0f, middle,
                                                 colour.withAlpha ((juce::uint8) 0xa8), 0.0f, y, false));
        g.drawLine (3.0f, middle, 3.0f, y, 4.0f);
        g.drawLine (w - 3.0f, middle, w - 3.0f, y, 4.0f);
    }
    juce::Slider::paint (g);
}
