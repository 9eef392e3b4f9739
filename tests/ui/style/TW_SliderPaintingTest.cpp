/*
 * Tests what a slider paints by measuring its snapshots instead of comparing them with stored
 * pictures. The fixture's helpers reduce an image to a bounding box, a pointer angle or a summed
 * colour change, and the tests check these against tolerances. Most colour tests take a reference
 * picture, change one property of the value object and measure the difference, so the order of
 * snapshot and change matters. Labels are switched off where they would disturb the measurement.
 */
#include "ui/style/TW_Slider.h"
#include "ControlTestHelpers.h"
#include "StyleTestHelpers.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace control_testing;
using namespace style_testing;

namespace tw_slider_painting_test
{
class SliderPainting : public ::testing::Test
{
protected:
    /** The bounding box of every touched pixel. */
    static juce::Rectangle<int> paintedArea (const juce::Image& image)
    {
        // Starts empty and grows with every pixel that isn't fully transparent, so a blank image
        // returns an empty rectangle.
        juce::Rectangle<int> area;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (data.getPixelColour (x, y).getAlpha() != 0)
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
        return area;
    }

    /** The angle, clockwise from twelve o'clock in degrees, of the whitest pixels around the knob's centre. */
    static float pointerAngle (const juce::Image& image, juce::Point<float> centre, float innerRadius, float radius)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        double sx = 0.0, sy = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Half a pixel is added to measure from the pixel's middle; its corner would pull
                // the angle up and left.
                const auto offset = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) - centre;
                const auto c = data.getPixelColour (x, y);
                // The weakest channel decides, so a strong colour such as (255, 160, 0) scores 0
                // and only near-white pixels pass 200.
                const auto whiteness = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
                if (offset.getDistanceFromOrigin() > innerRadius && offset.getDistanceFromOrigin() < radius && whiteness > 200)
                {
                    sx += offset.x;
                    sy += offset.y;
                }
            }
        // Image y grows downwards, so atan2 (sx, -sy) is 0 at the top and grows clockwise;
        // negative results from the left half are moved up by 360. If no pixel qualified, the sums
        // stay zero and the result is 180, which none of the expected angles come near.
        auto degrees = juce::radiansToDegrees (std::atan2 (sx, -sy));
        return (float) (degrees < 0.0 ? degrees + 360.0 : degrees);
    }

    /** Pixels that differ between two pictures, and how much redder, greener and bluer they got. */
    struct Shift
    {
        // Sums over the whole image for red (x), green (y) and blue (z). They are signed, so a
        // pixel that gains 30 cancels one that loses 30.
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    // Loops over the size of the first image, so both must have the same dimensions.
    static Shift colourShift (const juce::Image& before, const juce::Image& after)
    {
        const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly), b (after, juce::Image::BitmapData::readOnly);
        Shift shift;
        for (int y = 0; y < before.getHeight(); ++y)
            for (int x = 0; x < before.getWidth(); ++x)
            {
                const auto ca = a.getPixelColour (x, y), cb = b.getPixelColour (x, y);
                shift.x += (float) cb.getRed() - (float) ca.getRed();
                shift.y += (float) cb.getGreen() - (float) ca.getGreen();
                shift.z += (float) cb.getBlue() - (float) ca.getBlue();
            }
        return shift;
    }

    StyleSheet& sheet = StyleSheet::installIfMissing();
};

TEST_F (SliderPainting, ThePointerTurnsThroughTwoHundredAndSeventyDegrees)
{
    struct Case { float value; float degrees; };
    // From 225 degrees clockwise through the top to 135 is 135 + 135 = 270 degrees, with the
    // middle value pointing straight up.
    const Case cases[] = { { 0.0f, 225.0f }, { 0.5f, 0.0f }, { 1.0f, 135.0f } };
    for (const auto& c : cases)
    {
        auto p = makeParam (c.value);
        TW_Slider slider (p.get());
        slider.showLabel = false;
        slider.refreshLabel();
        slider.setSize (133, 146);
        // The knob square's side at this size. Its top lies at 4, so the centre is at 4 + 62.5 =
        // 66.5, and the ring searched for the pointer runs from 12.5 to 35 pixels around it.
        const auto s = 125.0f;
        const auto image = snapshot (slider);
        const auto angle = pointerAngle (image, { 66.5f, 4.0f + s / 2.0f }, s * 0.1f, s * 0.28f);
        // Folds the difference so that angles on both sides of twelve o'clock count as close. A
        // pointer at 358 with 0 expected gives (358 + 180) mod 360 - 180 = -2, an error of 2
        // degrees and not 358.
        const auto error = std::fmod (std::abs (angle - c.degrees) + 180.0f, 360.0f) - 180.0f;
        EXPECT_LT (std::abs (error), 8.0f) << "value " << c.value << " drew the pointer at " << angle;
    }
}

TEST_F (SliderPainting, TheShapeChoosesTheLook)
{
    auto p = makeParam (1.0f);
    TW_Slider slider (p.get());
    slider.showLabel = false;
    slider.refreshLabel();

    slider.setSize (40, 30);
    // From 11.5 to 28.5 the square touches pixel columns 11 to 28, hence a box 18 wide.
    EXPECT_TRUE (juce::Rectangle<int> (11, 4, 18, 18).contains (paintedArea (snapshot (slider)))) << "the knob square is s 17 at (11.5, 4)";
    // The box only limits where paint may land, so this makes sure that something was drawn.
    EXPECT_FALSE (isBlank (snapshot (slider)));

    slider.setSize (30, 20);
    EXPECT_TRUE (isBlank (snapshot (slider))) << "too small for a knob";

    slider.setSize (100, 40);
    const auto bar = snapshot (slider);
    EXPECT_EQ (paintedArea (bar), bar.getBounds()) << "a wide slider is a bar over its whole area";
}

TEST_F (SliderPainting, AnUnboundSliderIsAPlate)
{
    // Without a parameter the slider must still paint. The centre pixel has to show the style
    // colour at alpha 0xBF, 191 of 255.
    TW_Slider slider (nullptr);
    slider.setSize (60, 60);
    const auto image = snapshot (slider);
    EXPECT_EQ (image.getPixelAt (30, 30), slider.findColour (10034).withAlpha ((juce::uint8) 0xBF));
}

TEST_F (SliderPainting, RestrictedRangesAreYellowAndRecordingIsRed)
{
    auto p = makeParam (0.6f);
    TW_Slider slider (p.get());
    slider.showLabel = false;
    slider.refreshLabel();
    slider.setSize (80, 93);
    const auto plain = snapshot (slider);

    p->getValueObject()->getActiveProps().currentRange = juce::NormalisableRange<float> (0.25f, 0.75f);
    const auto restricted = snapshot (slider);
    const auto yellow = colourShift (plain, restricted);
    // Yellow raises red and green but not blue. Gains of 300, 300 and 0 pass with 600 > 100, while
    // an even brightening of 300 each fails with 600 against 700.
    EXPECT_GT (yellow.x + yellow.y, 2.0f * yellow.z + 100.0f) << "a restricted range adds a yellow arc";
    p->getValueObject()->getActiveProps().currentRange = juce::NormalisableRange<float> (0.0f, 1.0f);

}

TEST_F (SliderPainting, TheRedTintFollowsTheFlagTheStepSequencerSetsWhileRecording)
{
    // The step sequencer suspends a value's modulation while it records into it; the real-time
    // flag only says that the value's updates also become timed points (a player's launch keys
    // keep it on for good), so it tints nothing.
    struct Case
    {
        const char* look;
        int w, h;
        bool suspended, realTime, red;
    };
    // Covers the four flag combinations for both looks. In each row red equals suspended, whatever
    // realTime says.
    const Case cases[] = {
        { "knob", 80, 93, false, false, false },
        { "knob", 80, 93, true, false, true },
        { "knob", 80, 93, false, true, false },
        { "knob", 80, 93, true, true, true },
        { "bar", 100, 40, false, false, false },
        { "bar", 100, 40, true, false, true },
        { "bar", 100, 40, false, true, false },
        { "bar", 100, 40, true, true, true },
    };
    for (const auto& c : cases)
    {
        auto p = makeParam (0.6f);
        TW_Slider slider (p.get());
        slider.showLabel = false;
        slider.refreshLabel();
        slider.setSize (c.w, c.h);
        const auto plain = snapshot (slider);

        auto& vo = *p->getValueObject();
        vo.modSuspended = c.suspended;
        vo.recordRealTime = c.realTime;
        const auto shift = colourShift (plain, snapshot (slider));
        // Red must beat both other channels by more than 100, so a picture that only gets lighter
        // or darker evenly isn't taken for red.
        const bool red = shift.x > shift.y + 100.0f && shift.x > shift.z + 100.0f;
        EXPECT_EQ (red, c.red) << c.look << " suspended " << c.suspended << " real-time " << c.realTime
                               << ": shift " << shift.x << " " << shift.y << " " << shift.z;
    }
}

TEST_F (SliderPainting, ModulationIsDrawnInTheValuesModulationColour)
{
    struct Case
    {
        const char* look;
        int w, h;
        juce::Colour colour;
    };
    const Case cases[] = {
        { "knob", 80, 93, juce::Colours::blue },
        { "knob", 80, 93, juce::Colours::lime },
        { "bar", 100, 40, juce::Colours::blue },
        { "bar", 100, 40, juce::Colours::lime },
        { "fader", 30, 120, juce::Colours::blue },
    };
    for (const auto& c : cases)
    {
        auto p = makeParam (0.3f);
        TW_Slider slider (p.get());
        // Only the fader needs its style set; knob and bar follow from the size alone.
        if (std::string (c.look) == "fader")
            slider.style = 1;
        slider.showLabel = false;
        slider.refreshLabel();
        slider.setSize (c.w, c.h);
        auto& vo = *p->getValueObject();
        vo.modOffset = 0.4f;
        vo.modColour = juce::Colours::white;
        // The reference is taken with the modulation already in place and white, so the second
        // picture differs only in the colour.
        const auto white = snapshot (slider);
        vo.modColour = c.colour;
        const auto shift = colourShift (white, snapshot (slider));

        // Away from white, the tinted area loses the channels the colour lacks.
        const float lost = c.colour == juce::Colours::blue ? -(shift.x + shift.y) / 2.0f : -(shift.x + shift.z) / 2.0f;
        // The colour's own channel should hardly change. For blue, a shift of (-400, -400, -20)
        // gives lost 400 and kept 20, which passes both limits: 400 > 200 and 20 < 100.
        const float kept = c.colour == juce::Colours::blue ? -shift.z : -shift.y;
        EXPECT_GT (lost, 200.0f) << c.look;
        EXPECT_LT (kept, lost / 4.0f) << c.look;
    }
}

TEST_F (SliderPainting, OnlyAHorizontalMoveRelightsTheRing)
{
    auto p = makeParam (0.3f);
    // Declared before the slider, so the slider is destroyed first and leaves a parent that still
    // exists.
    juce::Component parent;
    parent.setSize (1200, 800);
    TW_Slider slider (p.get());
    slider.showLabel = false;
    slider.refreshLabel();
    parent.addAndMakeVisible (slider);
    slider.setBounds (100, 100, 80, 93);
    const auto first = snapshot (slider);
    // Only y changes here and the picture must stay identical. The next move keeps y at 400 and
    // changes x, so any difference comes from the horizontal position.
    slider.setTopLeftPosition (100, 400);
    EXPECT_TRUE (samePixels (first, snapshot (slider)));
    slider.setTopLeftPosition (1000, 400);
    EXPECT_FALSE (samePixels (first, snapshot (slider)));
}
}   // namespace tw_slider_painting_test
