#include "framework/AudioNode.h"
#include "framework/GainProcessor.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/MidiLevelIndicator.h"
#include "ui/style/StyleSheet.h"
#include "HandWindow.h"
#include "StyleTestHelpers.h"
#include <gtest/gtest.h>

namespace level_indicators_test
{
/** A block from the strip's audio, with the meter on screen (read since): a meter nobody reads is not fed. */
void feed (RunningRMS& meter, float value, int n = 1024)
{
    std::vector<float> samples ((size_t) n, value);
    meter.update();
    meter.push (samples.data(), n);
}

/** A meter on a showing strip, painted into an image. */
struct MeterRig : ::testing::Test
{
    void SetUp() override
    {
        StyleSheet::installIfMissing();
        meter = std::make_unique<AudioLevelIndicator> (&strip, "");
        meter->setBounds (0, 0, 20, 100);
        window.setBounds (0, 0, 100, 200);
        window.addAndMakeVisible (*meter);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
    }
    void TearDown() override { meter.reset(); }

    /** The meter's picture as it stands. */
    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, meter->getWidth(), meter->getHeight(), true);
        juce::Graphics g (image);
        meter->paint (g);
        return image;
    }
    /** One display frame, as the display gives it: the levels brought in, then the picture. */
    juce::Image frame()
    {
        meter->frameChanged();
        return paint();
    }

    AudioNode strip { "out" };
    juce::Component window;
    std::unique_ptr<AudioLevelIndicator> meter;
};

TEST_F (MeterRig, AStripMeterCarriesItsVolumeFaderAndScale)
{
    EXPECT_EQ (meter->range, juce::Range<float> (-80.0f, 6.0f));
    ASSERT_NE (meter->slider, nullptr);
    EXPECT_EQ (meter->slider->getParam(), &strip.volume);
    EXPECT_EQ (meter->slider->style, 1);
    EXPECT_EQ (meter->getName(), "Volume");
    EXPECT_NEAR (strip.volume.getDefaultValue(), 80.0f / 86.0f, 1e-6);
    EXPECT_FALSE (meter->getWantsKeyboardFocus());

    struct Case
    {
        int w, h;
        bool faderShown;
    };
    for (const auto& c : { Case { 10, 100, false }, Case { 40, 30, false }, Case { 11, 31, true }, Case { 20, 100, true } })
    {
        meter->setSize (c.w, c.h);
        EXPECT_EQ (meter->slider->isVisible(), c.faderShown) << c.w << "x" << c.h;
        EXPECT_EQ (meter->slider->getBounds(), meter->getLocalBounds());
    }

    // Another parameter: a 0 reset in its range, and the meter keeps its scale without adoptRange.
    MidiParam drive ("Drive Amount Long", juce::NormalisableRange<float> (0.0f, 1.0f));
    drive.setRange (-20.0f, 20.0f);
    AudioLevelIndicator unnamed (nullptr, "");
    unnamed.addSliderParam (&drive, false);
    EXPECT_EQ (unnamed.getName(), "Drive Amou");
    EXPECT_NEAR (drive.getDefaultValue(), 0.5f, 1e-6);
    EXPECT_EQ (unnamed.range, juce::Range<float> (-80.0f, 0.0f));
}

TEST (AudioLevelIndicator, RedTintAndPeakHold)
{
    struct Tint
    {
        float p;
        int alpha;
    };
    for (const auto& c : { Tint { 1.0f, 84 }, Tint { 0.85f, 0 }, Tint { 0.5f, 0 }, Tint { 0.925f, 42 } })
        EXPECT_EQ (AudioLevelIndicator::redTintAlpha (c.p), c.alpha) << c.p;

    float held = AudioLevelIndicator::nextHeldPeak (0.0f, 1.0f);
    EXPECT_EQ (held, 1.0f);
    for (float expected : { 0.95f, 0.9025f })
    {
        held = AudioLevelIndicator::nextHeldPeak (held, 0.0f);
        EXPECT_NEAR (held, expected, 1e-6);
    }
}

TEST_F (MeterRig, PaintsLevelsAndHoldsThePeak)
{
    const auto silent = paint();
    EXPECT_EQ (meter->heldPeak[0], 0.0f);

    // +6 dB, the top of the Volume scale.
    feed (strip.rmsLeft, 2.0f);
    feed (strip.rmsRight, 0.0f);
    const auto loud = frame();
    EXPECT_EQ (meter->heldPeak[0], 1.0f);
    EXPECT_EQ (meter->heldPeak[1], 0.0f);
    EXPECT_FALSE (style_testing::samePixels (silent, loud));
    // Full scale tints the left bar red near the top; the silent right one stays empty.
    const auto top = loud.getPixelAt (5, 10);
    EXPECT_GT (top.getRed(), top.getGreen());
    EXPECT_EQ (loud.getPixelAt (15, 50).getAlpha(), 0);

    feed (strip.rmsLeft, 0.0f);
    frame();
    EXPECT_NEAR (meter->heldPeak[0], 0.95f, 1e-6);
    frame();
    EXPECT_NEAR (meter->heldPeak[0], 0.9025f, 1e-6);
}

// The display asks the meter before each repaint: silence that was already drawn asks for none,
// new levels do, and a falling held peak does until it rests within a 256th of a pixel.
TEST_F (MeterRig, AsksForRepaintsOnlyWhileItsDrawingMoves)
{
    EXPECT_TRUE (meter->frameChanged());
    paint();
    EXPECT_FALSE (meter->frameChanged());

    feed (strip.rmsLeft, 1.0f);
    EXPECT_TRUE (meter->frameChanged());
    paint();
    EXPECT_FALSE (meter->frameChanged());

    // The held peak falls a little every frame; frames whose fall draws nothing new are left
    // out, and the fall goes on until the mark rests at the bottom.
    feed (strip.rmsLeft, 0.0f, 4096);
    int changedFrames = 0, lastChanged = -1;
    for (int f = 0; f < 1000; ++f)
        if (meter->frameChanged())
        {
            ++changedFrames;
            lastChanged = f;
        }
    EXPECT_GT (changedFrames, 20);
    EXPECT_LT (lastChanged, 400);
    EXPECT_LT (meter->heldPeak[0] * (float) meter->getHeight(), 1.0f / 256.0f);

    // A meter without a strip has nothing to show.
    AudioLevelIndicator unattached (nullptr, "");
    EXPECT_FALSE (unattached.frameChanged());
}

// A frame is left out only when it would set the same pixels: levels that move a bar's top by
// less than the renderer resolves, or keep the peak's colour, ask for no repaint, and whatever
// does move a pixel does.
TEST_F (MeterRig, SkipsOnlyFramesThatWouldDrawTheSamePixels)
{
    struct Step
    {
        float level;
        bool repaints;
    };
    const Step steps[] = {
        { 0.5f, true },
        { 0.5f, false },
        { 0.50000006f, false },   // another level, the same pixels
        { 0.50000012f, false },
        { 0.51f, true },
        { 0.5f, true },
        { 0.25f, true },
    };
    juce::Image last;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.level);
        feed (strip.rmsLeft, step.level);
        feed (strip.rmsRight, step.level);
        const bool changed = meter->frameChanged();
        // The first frame may repaint when the held peak has only just risen: paint regardless,
        // and compare with what the last paint drew.
        const auto now = paint();
        if (! changed)
        {
            ASSERT_TRUE (last.isValid());
            EXPECT_TRUE (style_testing::samePixels (now, last)) << "a skipped frame would have drawn other pixels";
        }
        else if (last.isValid())
            EXPECT_FALSE (style_testing::samePixels (now, last));
        EXPECT_EQ (changed, step.repaints);
        last = now;
    }
}

// A frame repaints only where its picture changed, and what it repaints there, over what the
// screen held, is exactly the picture a whole paint draws: for a steady level that trembles, a
// rise, a held peak falling, a red tint coming and going, and silence.
TEST (AudioLevelIndicator, AFrameRepaintsOnlyWhereItsPictureChanged)
{
    StyleSheet::installIfMissing();
    AudioNode strip { "out" };
    HandWindow hand;
    hand.setBounds (0, 0, 100, 200);
    AudioLevelIndicator meter (&strip, "");
    hand.addAndMakeVisible (meter);
    meter.setBounds (10, 20, 20, 100);
    meter.slider->setVisible (false);   // the fader is another component's paint
    hand.addToDesktop (0);
    hand.setVisible (true);
    ASSERT_NE (hand.peer, nullptr);

    const auto whole = [&] {
        juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
        juce::Graphics g (image);
        meter.paint (g);
        return image;
    };
    meter.frameChanged();
    juce::Image screen = whole();

    struct Step
    {
        const char* what;
        std::vector<float> levels;   // one frame each
        float mostArea;              // of the meter's, per frame
    };
    std::vector<float> trembling, falling;
    for (int i = 0; i < 30; ++i)
        trembling.push_back (0.5f * (1.0f + 0.004f * std::sin ((float) i * 2.1f)));
    for (int i = 0; i < 40; ++i)
        falling.push_back (0.05f);
    const Step steps[] = {
        { "a level comes", { 0.5f }, 1.0f },
        { "a steady level trembles", trembling, 0.25f },
        { "a rise", { 0.9f }, 1.0f },
        { "a fall to a low level", { 0.05f }, 1.0f },
        { "the held peaks fall", falling, 0.3f },
        { "full scale tints the bars", { 2.0f, 2.0f }, 1.0f },
        { "the tint goes", { 0.3f }, 1.0f },
        { "silence", { 0.0f, 0.0f }, 1.0f },
    };
    const float meterArea = (float) (meter.getWidth() * meter.getHeight());
    int partialFrames = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        for (const float level : step.levels)
        {
            feed (strip.rmsLeft, level);
            feed (strip.rmsRight, level * 0.7f);
            hand.peer->repainted.clear();
            if (meter.frameChanged())
                meter.repaintFrame();

            juce::RectangleList<int> areas;
            for (auto r : hand.peer->repainted)
                areas.add (r - meter.getPosition());
            float area = 0.0f;
            for (const auto& r : areas)
                area += (float) (r.getWidth() * r.getHeight());
            EXPECT_LE (area, step.mostArea * meterArea + 0.5f);
            if (area < meterArea)
                ++partialFrames;

            // What the screen shows after the repaint: its old picture, with the areas cleared
            // and painted again.
            {
                juce::Graphics g (screen);
                g.reduceClipRegion (areas);
                g.setColour (juce::Colours::transparentBlack);
                g.getInternalContext().fillRect (meter.getLocalBounds(), true);
                meter.paint (g);
            }
            ASSERT_TRUE (style_testing::samePixels (screen, whole())) << "level " << level;
        }
    }
    EXPECT_GT (partialFrames, 40);
    hand.removeFromDesktop();
}

// The display asks a meter before anything paints, so before a mixing tile has dropped the
// meter of a strip that has gone: the meter must see for itself that its strip is gone. An
// owner deleting a strip off the message thread lets its views go first, under the
// message-manager lock, and the strip must then look gone although it still lives.
TEST (AudioLevelIndicator, AMeterWhoseStripHasGoneAsksForNoFrameAndDrawsNothing)
{
    StyleSheet::installIfMissing();
    struct Case
    {
        const char* how;
        void (*go) (std::unique_ptr<AudioNode>&);
    };
    const Case cases[] = {
        { "deleted", [] (std::unique_ptr<AudioNode>& strip) { strip = nullptr; } },
        { "let go of its views", [] (std::unique_ptr<AudioNode>& strip) { strip->detachViews(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        auto strip = std::make_unique<AudioNode> ("gone");
        juce::Component window;
        AudioLevelIndicator meter (strip.get(), "");
        meter.setBounds (0, 0, 20, 100);
        window.setBounds (0, 0, 100, 200);
        window.addAndMakeVisible (meter);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);

        feed (strip->rmsLeft, 1.0f);
        EXPECT_TRUE (meter.frameChanged());
        c.go (strip);
        EXPECT_FALSE (meter.frameChanged());

        juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
        {
            juce::Graphics g (image);
            meter.paint (g);
        }
        EXPECT_TRUE (style_testing::isBlank (image));
        window.removeFromDesktop();
    }
}

TEST (MidiLevelIndicator, LampsFollowTheSizeAndTheLevel)
{
    struct Count
    {
        int w, h, lamps;
    };
    for (const auto& c : { Count { 10, 200, 12 }, Count { 10, 30, 4 }, Count { 5, 20, 4 }, Count { 10, 60, 6 } })
        EXPECT_EQ (MidiLevelIndicator::lampCount (c.w, c.h), c.lamps) << c.w << "x" << c.h;

    const float expected[] = { 1.0f, 1.0f, 0.4f, 0.0f };
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (MidiLevelIndicator::lampBrightness (0.6f, 4, k), expected[k], 1e-6) << k;

    // The looper's 5 x 20 meter at 0.6: the two lowest lamps lit, the third dim, the top one dark.
    StyleSheet::installIfMissing();
    GainProcessor plugin;
    plugin.midiLevels[0].store (0.6f);
    MidiLevelIndicator lamps;
    lamps.source = &plugin;
    lamps.setSize (5, 20);
    juce::Image image (juce::Image::ARGB, 5, 20, true);
    {
        juce::Graphics g (image);
        lamps.paint (g);
    }
    const float centresY[] = { 17.5f, 12.5f, 7.5f, 2.5f };
    for (int k = 0; k < 4; ++k)
    {
        const auto pixel = image.getPixelAt (2, (int) centresY[k]);
        EXPECT_NEAR (pixel.getBrightness(), expected[k], 0.05f) << k;
    }
}
}   // namespace level_indicators_test
