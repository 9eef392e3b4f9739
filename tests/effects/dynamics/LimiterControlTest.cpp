/*
 * Tests the limiter's strip of controls against a bare SimpleLimiter, without a product or any
 * audio. The controls speak in milliseconds and the limiter in samples, so each strip is built
 * after the shared sample rate has been set. Values travel two ways: a user's move writes the
 * limiter at once, while changeListenerCallback copies the limiter to the controls and must not
 * write back. The layout and the painted gain bar are checked to the pixel.
 */
#include "TestHelpers.h"
#include "effects/dynamics/LimiterControl.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

namespace limiter_control_test
{
/** A strip on its own limiter at a shared rate, laid out at a size. */
struct LimiterStripFixture : ::testing::Test
{
    // The style sheet has to be there before a strip is made. The rate belongs to data shared
    // across the process, so it is saved here and put back in TearDown for the tests that follow.
    void SetUp() override
    {
        StyleSheet::installIfMissing();
        savedRate = shared->currentSampleRate.load();
    }
    void TearDown() override { shared->currentSampleRate = savedRate; }

    // The strip keeps working on the fixture's limiter, which outlives it because each strip is a
    // local of its test. setSize also lays the strip out.
    std::unique_ptr<LimiterControl> makeStrip (double rate, int w = 80, int h = 300)
    {
        shared->currentSampleRate = rate;
        auto strip = std::make_unique<LimiterControl> (&limiter);
        strip->setSize (w, h);
        return strip;
    }

    juce::SharedResourcePointer<MySharedData> shared;
    double savedRate = 44100.0;
    SimpleLimiter limiter;
};

TEST_F (LimiterStripFixture, ARefreshShowsTheLimiterInMsAtTheSharedRate)
{
    // Lengths are in samples: at 48 kHz, 480 are 10 ms and 10000 are 208.333 ms.
    limiter.attackLength = 480.0f;
    limiter.releaseLength = 10000.0f;
    limiter.threshold = -5.0f;
    limiter.enabled = false;
    auto strip = makeStrip (48000.0);
    // Building the strip does not read the limiter. The slider shows its own starting value until
    // the callback below refreshes it to -5.
    EXPECT_DOUBLE_EQ (strip->thresholdSlider.getValue(), -3.0) << "the initial 0 clamped";
    strip->changeListenerCallback (nullptr);
    EXPECT_NEAR (strip->attackSlider.getValue(), 10.0, 1.0e-4);
    EXPECT_NEAR (strip->releaseSlider.getValue(), 208.333, 1.0e-2);
    EXPECT_DOUBLE_EQ (strip->thresholdSlider.getValue(), -5.0);
    EXPECT_FALSE (strip->enableButton.getToggleState());
}

TEST_F (LimiterStripFixture, TheUsersMovesWriteTheLimiterAndARefreshNeverDoes)
{
    auto strip = makeStrip (44100.0);
    // 20 ms at 44.1 kHz are 882 samples, and the hold length follows as half of that, 441. The
    // synchronous notification means the limiter is written before setValue returns.
    strip->attackSlider.setValue (20.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (limiter.attackLength.load(), 882.0f);
    EXPECT_EQ (limiter.holdLength.load(), 441);
    strip->releaseSlider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (limiter.releaseLength.load(), 4410.0f);
    strip->thresholdSlider.setValue (-9.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (limiter.threshold.load(), -9.0f);
    strip->enableButton.triggerClick();   // a posted click
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! limiter.enabled.load(); }));
    EXPECT_FALSE (limiter.enabled.load());

    // A scene's values outside the controls' ranges are shown clamped and kept as loaded.
    juce::ValueTree scene ("scene");
    scene.setProperty ("limThreshold", -2.0, nullptr);
    scene.setProperty ("limAtt", 2.0, nullptr);
    limiter.loadScene (scene);
    // The message loop runs before and after the refresh, so that a write queued by a control
    // would have reached the limiter by the time it is checked.
    testing_helpers::runMessageLoopFor (100);
    strip->changeListenerCallback (nullptr);
    testing_helpers::runMessageLoopFor (100);
    EXPECT_DOUBLE_EQ (strip->thresholdSlider.getValue(), -3.0);
    // A refresh that wrote back would have left the clamped -3 here.
    EXPECT_EQ (limiter.threshold.load(), -2.0f);
    EXPECT_EQ (limiter.attackLength.load(), 2.0f);
    // The click had switched the limiter off; a scene without that key switches it on again.
    EXPECT_TRUE (limiter.enabled.load());
}

TEST_F (LimiterStripFixture, TheKnobsArePlacedOnlyFromFiftyOnePixelsOn)
{
    auto strip = makeStrip (44100.0, 50, 300);
    strip->resized();
    // At 50 pixels the knobs have not been placed yet, so their bounds are still empty.
    EXPECT_TRUE (strip->attackSlider.getBounds().isEmpty());
    EXPECT_TRUE (strip->releaseSlider.getBounds().isEmpty());
    EXPECT_EQ (strip->enableButton.getBounds(), juce::Rectangle<int> (0, 0, 20, 20));
    EXPECT_EQ (strip->thresholdSlider.getBounds(), juce::Rectangle<int> (0, 70, 20, 226));

    strip->setSize (51, 300);
    // The knobs end 4 pixels short of the right edge: 14 + 33 = 47 of 51.
    EXPECT_EQ (strip->attackSlider.getBounds(), juce::Rectangle<int> (14, 83, 33, 33));
    EXPECT_EQ (strip->releaseSlider.getBounds(), juce::Rectangle<int> (14, 193, 33, 33));
    // Narrower again: the knobs keep where they were.
    strip->setSize (30, 200);
    EXPECT_EQ (strip->attackSlider.getBounds(), juce::Rectangle<int> (14, 83, 33, 33));
}

TEST_F (LimiterStripFixture, TheGainBarGrowsDownFromTheTopWithTheReduction)
{
    const juce::Rectangle<int> bar (0, 70, 20, 226);
    struct Case
    {
        float gain;
        int height;
    };
    // The bar sits 2 pixels inside its frame, which leaves 226 - 4 = 222 pixels of travel. A gain
    // of 0.5, about -6 dB, takes 56 of them, roughly a quarter. At 0.01, or -40 dB, the height
    // already stops at 222, and a gain of 0 ends there too instead of running to infinity.
    for (const auto& c : { Case { 1.0f, 0 }, Case { 0.5f, 56 }, Case { 0.0f, 222 }, Case { 0.01f, 222 } })
    {
        const auto r = LimiterControl::gainBarBounds (bar, c.gain);
        EXPECT_EQ (r.getPosition(), juce::Point<int> (2, 72)) << c.gain;
        EXPECT_EQ (r.getWidth(), 16) << c.gain;
        EXPECT_EQ (r.getHeight(), c.height) << c.gain;
    }

    // Painted: a gold bar at the top of the threshold bar, a quarter of its height, only while on.
    auto strip = makeStrip (44100.0, 80, 300);
    limiter.currentGain = 0.5f;
    const auto on = strip->createComponentSnapshot (strip->getLocalBounds());
    const auto barColour = LimiterControl::gainBarColour (0.5f);
    // At this gain the bar covers rows 72 to 127, so row 100 lies inside it and row 200 below it.
    // With the limiter off the two must match.
    EXPECT_GT (on.getPixelAt (10, 100).getRed(), on.getPixelAt (10, 200).getRed());
    EXPECT_GT (on.getPixelAt (10, 100).getRed(), 0.6f * barColour.getRed());
    limiter.enabled = false;
    const auto off = strip->createComponentSnapshot (strip->getLocalBounds());
    EXPECT_EQ (off.getPixelAt (10, 100), off.getPixelAt (10, 200));
}
}   // namespace limiter_control_test
