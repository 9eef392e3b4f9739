/*
 * Checks a stereo scope that plots pairs of left and right samples as points in an image. Samples
 * go into two queues, and one refresh takes them out and draws them, provided at least twenty are
 * waiting. The tests look at single pixels of the 200 by 200 image, whose centre (100, 100) stands
 * for silence. The last test uses the same area as an XY pad that sets two linked parameters.
 */
#include "effects/eq/Goniometer.h"
#include "ui/style/ControlTestHelpers.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

namespace
{
struct GonioRig
{
    GonioRig()
    {
        StyleSheet::installIfMissing();
        gonio.setBounds (0, 0, 200, 200);
    }

    void write (const std::vector<float>& l, const std::vector<float>& r)
    {
        left->writeTo (l.data(), (int) l.size());
        right->writeTo (r.data(), (int) r.size());
    }

    // Clears the image first, so that it shows the points of one refresh only. The returned
    // juce::Image shares its pixels with the scope, so another call changes an image obtained
    // earlier.
    juce::Image frame()
    {
        gonio.scopeImage.clear (gonio.scopeImage.getBounds());
        gonio.refreshGraph();
        return gonio.scopeImage;
    }

    // The queues come before the scope because its initialiser takes them, and members are built
    // in order of declaration.
    LockFreeQueue::Ptr left = new LockFreeQueue(), right = new LockFreeQueue();
    Goniometer gonio { left, right };
};

// Allows 3 steps of 255 per channel for rounding in blending and colour conversion.
bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
}   // namespace

TEST (Goniometer, FewerThanTwentySamplesLeaveTheFrameEmpty)
{
    GonioRig r;
    r.write (std::vector<float> (19, 0.5f), std::vector<float> (19, 0.5f));
    const auto image = r.frame();
    EXPECT_FALSE (image.isNull());
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << " " << y;
    // Too few samples stay queued, so they count towards the next refresh.
    EXPECT_EQ (r.left->getNumReady(), 19) << "nothing read";
}

TEST (Goniometer, EqualSidesPlotOnTheFallingDiagonal)
{
    GonioRig r;
    std::vector<float> ramp;
    // 41 steps of 0.04 run from -0.8 to 0.8, so the trace passes through the centre and reaches
    // both ends of its diagonal.
    for (int i = 0; i < 41; ++i)
        ramp.push_back (-0.8f + 0.04f * (float) i);
    r.write (ramp, ramp);
    const auto image = r.frame();
    EXPECT_GT (image.getPixelAt (100 + 40, 100 + 40).getAlpha(), 0) << "lower right";
    EXPECT_GT (image.getPixelAt (100 - 40, 100 - 40).getAlpha(), 0) << "upper left";
    EXPECT_EQ (image.getPixelAt (100 + 40, 100 - 40).getAlpha(), 0) << "upper right";
    EXPECT_EQ (image.getPixelAt (100 - 40, 100 + 40).getAlpha(), 0) << "lower left";
}

TEST (Goniometer, SilenceAndNonFiniteSamplesSitAtTheCentreInTheUnturnedColour)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float sample : { 0.0f, nan })
    {
        GonioRig r;
        // 30 samples exceed the minimum of twenty, so drawing does take place. A NaN pair has to
        // land where a pair of zeros does.
        r.write (std::vector<float> (30, sample), std::vector<float> (30, sample));
        const auto image = r.frame();
        const auto expected = r.gonio.findColour (StyleSheet::textColourId).withSaturation (0.4f).withAlpha (1.0f);
        EXPECT_TRUE (near (image.getPixelAt (100, 100), expected)) << image.getPixelAt (100, 100).toString() << " vs " << expected.toString();
    }
    EXPECT_FLOAT_EQ (Goniometer::pointLevel (0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (Goniometer::pointLevel (1.0f, 1.0f), 1.0f);

    // Far outside full scale: drawn somewhere or nowhere, never undefined.
    GonioRig r;
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> wild;
    // Five rounds of the five values, again above the minimum, so each one reaches the drawing
    // code.
    for (int i = 0; i < 25; ++i)
        wild.push_back (std::array<float, 5> { nan, inf, -inf, 1.0e30f, -1.0e30f }[(size_t) i % 5]);
    r.write (wild, wild);
    EXPECT_NO_THROW (r.frame());
    // A single NaN or infinity taken into a running level would stay in it for later refreshes.
    EXPECT_TRUE (std::isfinite (r.gonio.level));
}

TEST (Goniometer, AClickMovesLinkedAxesOnlyAndSmallSizesKeepTheImage)
{
    using control_testing::mouseEvent;
    GonioRig r;
    // Without linked parameters a click has nothing to set and must simply pass.
    r.gonio.mouseDown (mouseEvent (r.gonio, { 50.0f, 150.0f }, { 50.0f, 150.0f }));
    r.gonio.mouseUp (mouseEvent (r.gonio, { 50.0f, 150.0f }, { 50.0f, 150.0f }));

    auto x = control_testing::makeParam (0.5f, "Feedback"), y = control_testing::makeParam (0.5f, "Spread");
    r.gonio.linkXY (x.get(), y.get());
    r.gonio.mouseDown (mouseEvent (r.gonio, { 50.0f, 150.0f }, { 50.0f, 150.0f }));
    // 50 / 200 = 0.25 across. The vertical axis points up, so y = 150 gives 1 - 150 / 200 = 0.25.
    EXPECT_FLOAT_EQ (x->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (y->getValue(), 0.25f);
    // The drag ends right of and above the component, and both values stop at 1.
    r.gonio.mouseDrag (mouseEvent (r.gonio, { 300.0f, -20.0f }, { 50.0f, 150.0f }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_FLOAT_EQ (x->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (y->getValue(), 1.0f);
    r.gonio.mouseUp (mouseEvent (r.gonio, { 300.0f, -20.0f }, { 50.0f, 150.0f }));

    // A width of 99 is too small for a new image, so the old one stays at 200 by 200; a side of
    // exactly 100 is enough, as the next resize shows.
    r.gonio.setSize (99, 300);
    EXPECT_EQ (r.gonio.scopeImage.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));
    r.gonio.setSize (300, 100);
    EXPECT_EQ (r.gonio.scopeImage.getBounds(), juce::Rectangle<int> (0, 0, 300, 100));
}
