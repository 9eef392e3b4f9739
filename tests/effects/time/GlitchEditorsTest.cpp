/*
 * Checks the stutter and glitch editors without opening a window: each test prepares a real
 * processor at 48 kHz, builds an editor or viewer on it and compares bounds, parameter values or
 * snapshot colours. Control runs both ways. Mouse events and button clicks must arrive in the
 * processor's parameters and flags, while values written straight into the processor or viewer
 * must show in what is painted. Each test installs the style sheet before it builds a component.
 */
#include "effects/time/GlitchMachineUI.h"
#include "effects/time/GlitchProcessor.h"
#include "effects/time/StutterProcessor.h"
#include "effects/time/StutterUI.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/ControlTestHelpers.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

TEST (StutterEditor, LaysOutTheViewerAndKnobsAndPicksGrainsByPointing)
{
    StyleSheet::installIfMissing();
    StutterProcessor fx;
    fx.prepareToPlay (48000.0, 256);
    StutterUI ui (&fx);
    ASSERT_EQ (ui.getWidth(), 700);
    ASSERT_EQ (ui.getHeight(), 250);
    EXPECT_EQ (ui.viewer.getBounds(), juce::Rectangle<int> (4, 4, 632, 117));
    EXPECT_EQ (ui.sliders[StutterProcessor::lengthIndex]->getBounds(), juce::Rectangle<int> (150, 129, 80, 80));
    EXPECT_EQ (ui.sliders[StutterProcessor::fadeIndex]->getBounds(), juce::Rectangle<int> (550, 129, 80, 80));
    EXPECT_TRUE (ui.sliders[StutterProcessor::enabledIndex]->getBounds().isEmpty());
    EXPECT_EQ (ui.stutterMeter.getBounds(), juce::Rectangle<int> (640, 0, 30, 187));
    EXPECT_EQ (ui.gateButton.getBounds(), juce::Rectangle<int> (4, 129, 100, 25));

    // Switched off first, so the 1 read after the press can only come from the press itself.
    auto& enabled = *fx.params[StutterProcessor::enabledIndex];
    enabled.setValue (0.0f);
    auto& v = ui.viewer;
    // The x of the pointer sets the position and its height sets the length: 316 of 632 pixels
    // gives 0.5, and the bottom edge gives 0.
    const juce::Point<float> bottomMiddle ((float) v.getWidth() / 2.0f, (float) v.getHeight());
    v.mouseDown (control_testing::mouseEvent (v, bottomMiddle, bottomMiddle));
    EXPECT_NEAR (fx.params[StutterProcessor::positionIndex]->getValue(), 0.5f, 1e-3f);
    EXPECT_NEAR (fx.params[StutterProcessor::lengthIndex]->getValue(), 0.0f, 1e-6f);
    EXPECT_EQ (enabled.getValue(), 1.0f);
    v.mouseUp (control_testing::mouseEvent (v, bottomMiddle, bottomMiddle));
    EXPECT_EQ (enabled.getValue(), 1.0f) << "outside live mode the stutter stays engaged";

    // Enabled is still 1 from the press above, so the fall to 0 at the end must come from the
    // release in live mode.
    fx.liveParam.updateValue (1.0f, false, 0.0);
    v.mouseDown (control_testing::mouseEvent (v, { 10.0f, -40.0f }, { 10.0f, -40.0f }));
    EXPECT_NEAR (fx.params[StutterProcessor::lengthIndex]->getValue(), 1.0f, 1e-6f) << "above the top clamps to the longest";
    v.mouseUp (control_testing::mouseEvent (v, { 10.0f, -40.0f }, { 10.0f, -40.0f }));
    EXPECT_EQ (enabled.getValue(), 0.0f) << "live: the release lets go";

    EXPECT_EQ (StutterUI::MeasureViewer::grainAlpha (true), 178);
    EXPECT_EQ (StutterUI::MeasureViewer::grainAlpha (false), 76);
    const auto image = ui.createComponentSnapshot (ui.getLocalBounds());
    EXPECT_EQ (image.getWidth(), 700);

    // The toggles reach the processor.
    ui.dynamicsButton.triggerClick();
    ui.gateButton.triggerClick();
    // triggerClick posts its click as a message, so the flags change only once the message loop
    // has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (fx.dynamicsOn.load());
    EXPECT_TRUE (fx.gateOn.load());
}

// The viewer draws the picture once in each half, mirrored at the centre line, with the picture's
// top edge meeting that line from both sides.
TEST (StutterEditor, TheLevelPictureGrowsOutOfTheCentreLineBothWays)
{
    StyleSheet::installIfMissing();
    StutterProcessor fx;
    fx.prepareToPlay (48000.0, 256);
    fx.params[StutterProcessor::enabledIndex]->setValue (0.0f);   // the faint grain shade
    StutterUI::MeasureViewer viewer (&fx);
    viewer.setBounds (0, 0, 400, 120);

    // Levels hang from the picture's top edge: its top quarter is loud (red), the rest quiet (blue).
    juce::Image picture (juce::Image::ARGB, 300, 60, true);
    {
        // The inner scope ends the Graphics before the picture is handed to the viewer.
        juce::Graphics g (picture);
        g.fillAll (juce::Colours::blue);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 300, 15);
    }
    viewer.levelImage = picture;
    const auto image = viewer.createComponentSnapshot (viewer.getLocalBounds(), true, 1.0f);

    // Each half is 60 pixels high, the picture's quarter 15 of them, next to the centre line.
    struct Case
    {
        const char* where;
        int y;
        bool loud;
    };
    // The loud band covers rows 45 to 74, which is 15 rows on each side of the line between 59 and
    // 60. A half drawn the wrong way up would put its red at the outer edge and fail at the rows
    // next to the line.
    const Case cases[] = {
        { "top edge", 0, false },
        { "above the loud band", 40, false },
        { "in the upper loud band", 50, true },
        { "just above the centre line", 59, true },
        { "just below the centre line", 60, true },
        { "in the lower loud band", 70, true },
        { "below the loud band", 80, false },
        { "bottom edge", 119, false },
    };
    // The shine over the viewer washes the edges towards white; the hue still shows.
    for (const int x : { 100, 250, 390 })
        for (const auto& c : cases)
        {
            // Column 390 lies beyond the picture's own 300 pixels, so it also shows that the
            // picture is stretched over the full 400 of the viewer.
            const auto pixel = image.getPixelAt (x, c.y);
            // White adds equally to red and blue, so the difference keeps its sign under the
            // shine. Pure red gives 255 and pure blue -255, and a wash only pulls them towards 0.
            const int redness = (int) pixel.getRed() - (int) pixel.getBlue();
            if (c.loud)
                EXPECT_GT (redness, 30) << c.where << " at x " << x << ": " << pixel.toDisplayString (true);
            else
                EXPECT_LT (redness, -30) << c.where << " at x " << x << ": " << pixel.toDisplayString (true);
        }
}

TEST (GlitchEditor, PlacesMetersViewerAndKnobsAndNamesTheSliders)
{
    StyleSheet::installIfMissing();
    GlitchProcessor fx;
    fx.prepareToPlay (48000.0, 256);
    GlitchMachineUI ui (&fx);
    ASSERT_EQ (ui.getWidth(), 720);
    ASSERT_EQ (ui.getHeight(), 300);
    EXPECT_EQ (ui.dryMeter.getBounds(), juce::Rectangle<int> (0, 0, 40, 201));
    EXPECT_EQ (ui.wetMeter.getBounds(), juce::Rectangle<int> (680, 0, 40, 201));
    EXPECT_EQ (ui.viewer.getBounds(), juce::Rectangle<int> (44, 0, 421, 62));
    for (int i : { 3, 4, 5, 6, 7, 8, 9, 10 })
        EXPECT_EQ (ui.sliders[i]->getWidth(), 52) << i;
    EXPECT_EQ (ui.sliders[4]->getX(), 44 + 52);
    // Four columns of 52 pixels start at 44, then comes a gap of 4, which puts slider 8 at 256.
    EXPECT_EQ (ui.sliders[8]->getX(), 4 * 52 + 4 + 44);

    // Sliders 13 and 16 share the name Freq, so the index is what tells them apart.
    const std::pair<int, const char*> names[] = { { 1, "Thru" }, { 2, "Wet" }, { 8, "Chance" }, { 9, "Amount" }, { 10, "Ramp" }, { 7, "Reverse" }, { 17, "%" }, { 13, "Freq" }, { 14, "Res" }, { 16, "Freq" }, { 18, "Skew" } };
    for (auto [index, name] : names)
        EXPECT_EQ (ui.sliders[index]->getName(), name) << index;
    for (int i = 3; i <= 10; ++i)
        EXPECT_TRUE (ui.sliders[i]->forceKnob) << i;
    EXPECT_EQ (fx.params[GlitchProcessor::dryIndex]->getName (100), "Thru");

    const auto image = ui.createComponentSnapshot (ui.getLocalBounds());
    // The "Grain" heading sits 10 px above the first knob row.
    const auto* first = ui.sliders[3];
    EXPECT_GT (image.getPixelAt (first->getX() + 2, first->getY() - 5).getAlpha(), 0);

    // At this size the layout is skipped and the viewer keeps its width from the earlier pass.
    ui.setSize (40, 40);
    EXPECT_EQ (ui.viewer.getWidth(), 421) << "too small to lay out";
}

TEST (GlitchEditor, TheInputViewShadesOutsideAWrappingSlice)
{
    StyleSheet::installIfMissing();
    GlitchProcessor fx;
    fx.prepareToPlay (48000.0, 256);
    StutterViewer viewer (&fx);
    viewer.setSize (200, 60);
    const int bar = fx.barLength();
    // The slice starts at three quarters of a bar and ends a quarter into a later one. Folded into
    // one bar on a 200 pixel view it starts at 150 and ends at 50, so the part outside it is the
    // middle.
    fx.sliceStart = bar * 3 / 4;
    fx.sliceEnd = bar / 4 + 2 * bar;
    const auto image = viewer.createComponentSnapshot (viewer.getLocalBounds());
    const auto brightness = [&] (int x) { return image.getPixelAt (x, 50).getBrightness(); };
    // Whole bars drop out of the position: 2.25 bars leave 0.25, and 0.25 of 200 pixels is 50.
    EXPECT_NEAR (StutterViewer::sliceX (fx.sliceEnd.load(), bar, 200.0f), 50.0f, 1e-3f);
    EXPECT_LE (brightness (100), brightness (20) + 0.02f) << "the shade lies between the two ends";

    // With only 8 pixels of height the slice and shade are left out, so a pixel in the middle
    // matches one near the corner.
    viewer.setSize (40, 8);
    const auto small = viewer.createComponentSnapshot (viewer.getLocalBounds());
    EXPECT_EQ (small.getPixelAt (20, 4), small.getPixelAt (2, 2)) << "only the background";
}
