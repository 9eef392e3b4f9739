/*
 * Paints a ModSlider for several modulator outputs and compares chosen pixels with a picture of
 * the same slider without a modulator, to find where the output bars begin and end.
 */
#include "ui/modulation/ModSlider.h"
#include "../style/StyleTestHelpers.h"
#include "GraphTestHelpers.h"

#include <gtest/gtest.h>

using namespace graph_testing;

TEST (ModSlider, BarsShowTheModulatorOutputFromTheMiddle)
{
    StyleSheet::installIfMissing();
    juce::ReferenceCountedObjectPtr<AutoMod> mod (new AutoMod());
    mod->colour = juce::Colours::red;
    ModSlider slider (mod);
    slider.setSize (40, 100);
    EXPECT_EQ (slider.getMinimum(), -100.0);
    EXPECT_EQ (slider.getMaximum(), 100.0);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (slider.getTextFromValue (25.0), "25 %");

    // Without a modulator only the slider itself is painted, which gives the picture to compare
    // with.
    slider.modulator = nullptr;
    const auto sliderOnly = paintOf (slider);
    slider.modulator = mod;

    struct Case
    {
        float output;
        int probe, outside;   // a row near the bar's far end, and one the bar does not reach; -1: no bar
    };
    // The middle of the 100 rows is row 50. An output of 0.5 reaches up to about row 25, so row 27
    // is lit and row 15 is not; negative outputs go downwards.
    for (const auto& c : { Case { 0.0f, -1, -1 }, Case { 1.0f, 2, 70 }, Case { -1.0f, 97, 30 }, Case { 0.5f, 27, 15 } })
    {
        mod->output = c.output;
        const auto image = paintOf (slider);
        if (c.probe < 0)
        {
            EXPECT_TRUE (style_testing::samePixels (image, sliderOnly)) << c.output;
            continue;
        }
        // One column near each side, as there is a bar on both.
        for (int x : { 3, 36 })
        {
            EXPECT_GT (image.getPixelAt (x, c.probe).getRed(), sliderOnly.getPixelAt (x, c.probe).getRed() + 50) << c.output << " x " << x;
            EXPECT_EQ (image.getPixelAt (x, c.outside), sliderOnly.getPixelAt (x, c.outside)) << c.output << " x " << x;
        }
    }
}
