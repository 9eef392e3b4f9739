/*
 * Paints the analyser's views into images without waiting for real frames, then inspects the
 * paths, pixels and counters they leave behind. Audio enters either through an analyser rig fed
 * block by block or straight into a scope's queue; the views read it when painted, or when asked
 * whether their frame changed. Several tests set internal state by hand, such as the last block
 * time, the fade level or the last drawn column, to reach a situation at once. Views are borrowed
 * by the window helper and read from their sources, so sources are declared before views, and
 * views before the window.
 */
#include "effects/eq/AnalyserTestHelpers.h"
#include "effects/eq/FFTGraphView.h"
#include "effects/eq/OscScope.h"
#include "effects/eq/Spectrogram.h"
#include "framework/globals.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

using namespace analyser_testing;

namespace
{
/** A view showing in a desktop window, painted into an image of its size. */
struct ShowingView
{
    // The view is held by reference and must outlive this helper, so tests declare it first. The
    // style sheet is installed before the view is shown or painted.
    explicit ShowingView (juce::Component& viewToShow, int w = 600, int h = 300) : view (viewToShow)
    {
        StyleSheet::installIfMissing();
        view.setBounds (0, 0, w, h);
        window.setBounds (0, 0, w, h);
        window.addAndMakeVisible (view);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
    }
    // Takes the borrowed view out of the window before the window itself is destroyed.
    ~ShowingView() { window.removeChildComponent (&view); }

    juce::Image paint()
    {
        // Paint is called directly here instead of through a repaint, so the flag is set by hand.
        // For components of other types the cast gives null and the step is skipped.
        if (auto* synced = dynamic_cast<SyncRepaintComponent*> (&view))
            synced->frameDue = true;
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paint (g);
        return image;
    }

    juce::Component& view;
    juce::Component window;
};

/** The points a path passes through, anchors and all. */
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    // For a curve x1 and y1 would be its first control point, not its end, so the result is exact
    // only for paths built from straight lines.
    for (juce::Path::Iterator it (path); it.next();)
        points.push_back ({ it.x1, it.y1 });
    return points;
}
}   // namespace

//==============================================================================
TEST (FFTGraphView, TheBandCountFollowsTheWidth)
{
    // The pairs fix both limits and the steps between them: a width of 512 still gives 256 bands,
    // 600 gives 512, and widths beyond 2100 stay at 1024.
    for (auto [width, bands] : std::vector<std::pair<int, int>> { { 300, 256 }, { 512, 256 }, { 600, 512 }, { 1000, 512 }, { 2100, 1024 }, { 4000, 1024 } })
        EXPECT_EQ (FFTGraphView::bandCountForWidth (width), bands) << width;
}

TEST (FFTGraphView, SilenceIsAFlatLineNearTheBottom)
{
    AnalyserRig rig (48000.0, 512);
    for (int i = 0; i < 8; ++i)
        rig.feed ([] (auto& b, auto) { b.clear(); });
    FFTGraphView view (&rig.analyser);
    ShowingView shown (view, 600, 300);
    ASSERT_EQ (view.bandValues.size(), 512);
    shown.paint();

    ASSERT_TRUE (view.hasPath);
    const auto points = pointsOf (view.spectrumPath);
    int drawn = 0;
    for (auto p : points)
        if (p.x > 1.0f && p.x < 599.0f)
        {
            // The line is expected at 292.5, which is 7.5 pixels above the bottom edge. Points
            // within a pixel of either side are left out.
            EXPECT_NEAR (p.y, 0.975f * 300.0f, 0.01f);
            ++drawn;
        }
    EXPECT_GT (drawn, 300) << "the bands holding bins, all on the line";
}

TEST (FFTGraphView, TheDifferenceStyleCentresEqualPipesAndPlacesADecadeAnEighthAbove)
{
    // The value is the base-ten logarithm of the second argument over the first: ten times more
    // gives 1 and ten times less gives -1. A negative input has no logarithm and must come out as
    // 0.
    EXPECT_FLOAT_EQ (FFTProcessor::differenceValue (1.0f, 10.0f), 1.0f);
    EXPECT_FLOAT_EQ (FFTProcessor::differenceValue (10.0f, 1.0f), -1.0f);
    EXPECT_FLOAT_EQ (FFTProcessor::differenceValue (3.0f, -1.0f), 0.0f);

    juce::Array<float> values;
    // Sixteen bands, all one decade up. In the outline x counts bands and 0.5 is the middle
    // height, so a decade, worth an eighth, lands at 0.5 - 0.125 = 0.375.
    values.insertMultiple (0, FFTProcessor::differenceValue (1.0f, 10.0f), 16);
    juce::Path outline;
    FFTGraphView::buildOutline (values, true, outline);
    for (auto p : pointsOf (outline))
    {
        if (p.x > 0.0f && p.x < 16.0f)
        {
            EXPECT_FLOAT_EQ (p.y, 0.375f);
        }
    }

    // Both pipes carrying the same signal: flat on the middle line.
    AnalyserRig rig (48000.0, 512);
    FFTGraphView view (&rig.analyser);
    view.differenceStyle = true;
    ShowingView shown (view, 600, 300);
    for (int i = 0; i < 8; ++i)
    {
        rig.feed ([&] (auto& b, auto start) { fillSine (b, 1000.0, 48000.0, start); });
        // The second pipe is given the block just fed, so the ratio of the two is 1, its logarithm
        // is 0 and the line sits at half of 300.
        rig.analyser.writeSecondPipe (rig.block.getReadPointer (0), rig.block.getNumSamples());
    }
    shown.paint();
    for (auto p : pointsOf (view.spectrumPath))
    {
        if (p.x > 1.0f && p.x < 599.0f)
        {
            EXPECT_NEAR (p.y, 150.0f, 0.01f);
        }
    }
}

TEST (FFTGraphView, TheOutlineFadesOutOverTwentyFramesAfterTheAudioStops)
{
    // Paced by wall-clock frames: a sanitized build runs too slowly for the pace to mean anything.
    if (testing_helpers::slowdown > 1)
        GTEST_SKIP();
    AnalyserRig rig;
    rig.feedSine (1000.0, 8);
    FFTGraphView view (&rig.analyser);
    ShowingView shown (view);
    rig.analyser.lastBlockTime = juce::Time::getMillisecondCounter();   // however slowly the view came up
    shown.paint();
    ASSERT_TRUE (view.hasPath);
    EXPECT_TRUE (view.active);

    // Starts the fade from its full level, so the values below depend only on the number of
    // paints.
    view.fadeLevel = view.fadeMax;
    // Moving the last block one second into the past makes the audio look stopped without a wait.
    rig.analyser.lastBlockTime = juce::Time::getMillisecondCounter() - 1000;
    for (int frame = 1; frame <= 20; ++frame)
    {
        shown.paint();
        EXPECT_FALSE (view.active);
        // Each paint takes off 5 of 100: the first leaves 95, the nineteenth 5, and the twentieth
        // must be exactly 0.
        EXPECT_FLOAT_EQ (view.fadeLevel, frame < 20 ? 100.0f - 5.0f * (float) frame : 0.0f) << frame;
    }
}

//==============================================================================
namespace
{
// Feeds an analyser and runs a history over it. The history is built on rig.analyser, so rig has
// to be declared first and is destroyed last.
struct SpectrogramRig
{
    SpectrogramRig() : rig (48000.0, 512)
    {
        rig.analyser.setResolution (4096);
        history.refreshFrames();
        rig.analyser.setBarCapture (true);
    }

    /** A whole bar of a sine, then the history analysed up to a frame. */
    void analyseUpTo (int frame, double frequency)
    {
        rig.transport.ppq = 0.0;
        rig.transport.timeInSamples = 0;
        // A 4/4 bar at 120 bpm lasts two seconds, or 96000 samples. The integer division gives 187
        // blocks, 95744 samples, and the write position is later set by hand to the bar's last
        // index, 95999.
        for (int i = 0; i < 96000 / 512; ++i)
            rig.feed ([&] (auto& b, auto start) { fillSine (b, frequency, 48000.0, start, 0.5f); });
        // A bar of four quarters is divided into 128 frames. The added half puts the position in
        // the middle of the frame, away from a rounding edge: frame 2 gives 4 * 2.5 / 128 =
        // 0.078125 quarters.
        rig.transport.ppq = 4.0 * (frame + 0.5) / 128.0;
        rig.transport.apply (*rig.analyser.sharedData);
        rig.analyser.barWritePosition = 95999;
        history.process_frames();
    }

    AnalyserRig rig;
    FFT_History history { rig.analyser };
};
}   // namespace

TEST (Spectrogram, APaintDrawsTheColumnsTheHistoryMovedOnWrappingAround)
{
    SpectrogramRig s;
    s.analyseUpTo (2, 1000.0);
    ASSERT_EQ (s.history.getCurrentFrame(), 2);

    Spectrogram view (&s.history);
    ShowingView shown (view, 128, 128);
    view.image = juce::Image (juce::Image::ARGB, 128, 128, true);
    // Red marks columns that the paint does not touch. Pretending that column 120 was drawn last
    // makes the update run to 127 and go on from 0 to the current frame, 2.
    view.image.clear (view.image.getBounds(), juce::Colours::red);
    view.drawnColumn = 120;
    shown.paint();

    EXPECT_EQ (view.drawnColumn, 2);
    for (int x = 0; x < 128; ++x)
    {
        // Each frame fills its column and, until the next one is drawn, the one after it.
        const bool drawn = x >= 120 || x <= 2;
        EXPECT_EQ (view.image.getPixelAt (x, 64) != juce::Colours::red, drawn) << x;
    }
}

// Idle, the picture does not move: only a frame the history completed asks for a repaint.
TEST (Spectrogram, AsksForAFrameOnlyWhenTheHistoryMovedOn)
{
    SpectrogramRig s;
    Spectrogram view (&s.history);
    ShowingView shown (view, 128, 128);
    EXPECT_FALSE (view.frameChanged());
    s.analyseUpTo (2, 1000.0);
    EXPECT_TRUE (view.frameChanged());
    // Painting catches up with the history, which is what turns the answer back to false.
    shown.paint();
    EXPECT_FALSE (view.frameChanged());
}

TEST (Spectrogram, ASineLightsTheRowOfItsOwnFrequency)
{
    SpectrogramRig s;
    s.analyseUpTo (20, 10000.0);
    Spectrogram view (&s.history);
    ASSERT_EQ (view.displayMode.getSelectedId(), 1) << "FFT Mag";
    EXPECT_TRUE (view.displayMode.isVisible());

    // The lock is held to the end of the test because the frame pointer taken from the array is
    // used until then.
    const juce::ScopedLock sl (s.history.frames.getLock());
    // Frame 10 lies well inside the stretch analysed up to frame 20.
    auto* frame = s.history.frames[10];
    // Rows are addressed from 0 to 1 on the mel scale, so a frequency has to be converted before
    // it can be looked up.
    const float at10k = view.getSpectralDataForY (frame, AudioSpectrumMel.convertTo0to1 (10000.0f));
    const float at5k = view.getSpectralDataForY (frame, AudioSpectrumMel.convertTo0to1 (5000.0f));
    EXPECT_GT (at10k, 2.5f) << "full brightness";
    // One octave below the sine the brightness must be under a twentieth of the peak, so a smeared
    // or shifted spectrum fails.
    EXPECT_LT (at5k, 0.05f * at10k);

    // "MFCC Change" has no data of its own and draws the mel bands.
    view.displayMode.setSelectedId (7, juce::dontSendNotification);
    const float mfccChange = view.getSpectralDataForY (frame, 0.5f);
    view.displayMode.setSelectedId (4, juce::dontSendNotification);
    EXPECT_EQ (mfccChange, view.getSpectralDataForY (frame, 0.5f));
    EXPECT_EQ (view.getSpectralDataForY (frame, 1.0f), 0.0f) << "the top row lies outside every array";
}

TEST (Spectrogram, TheGridHasLabelsAlwaysAndLinesOnlyWhenThereIsRoom)
{
    // The pair 34 and 35 sits on either side of the width at which lines appear; the three labels
    // are expected at every width.
    for (auto [width, lines] : std::vector<std::pair<int, int>> { { 34, 0 }, { 35, 31 }, { 600, 31 } })
    {
        const auto marks = Spectrogram::getGridMarks (width, 300);
        int numLines = 0;
        juce::StringArray labels;
        for (const auto& m : marks)
        {
            numLines += m.line ? 1 : 0;
            if (m.label)
                labels.add (juce::String ((int) m.frequency));
        }
        EXPECT_EQ (numLines, lines) << width;
        EXPECT_EQ (labels, juce::StringArray ({ "100", "1000", "10000" })) << width;
    }
}

TEST (Spectrogram, TheEdgeFacingAwayFromTheMonitorCentreIsLit)
{
    // With the angle at a quarter turn the light falls fully along the horizontal: the right edge
    // gains the whole depth, 1 + 0.5, the left loses it, 1 - 0.5, and top and bottom stay at 1
    // apart from float rounding.
    const float a = juce::MathConstants<float>::halfPi, d = 0.5f;
    EXPECT_FLOAT_EQ (bevelBrightness (a, d, Edge::right), 1.5f);
    EXPECT_FLOAT_EQ (bevelBrightness (a, d, Edge::left), 0.5f);
    EXPECT_NEAR (bevelBrightness (a, d, Edge::top), 1.0f, 1.0e-6f);
    EXPECT_NEAR (bevelBrightness (a, d, Edge::bottom), 1.0f, 1.0e-6f);

    // A component on no display still gets its bevels, from its own bounds.
    juce::Component loose;
    loose.setSize (200, 100);
    const auto top = getBevelPath (&loose, Edge::top).getBounds();
    // The bevel is four pixels longer than the 200 pixel edge, and four pixels thick.
    EXPECT_NEAR (top.getWidth(), 204.0f, 0.5f);
    EXPECT_NEAR (top.getHeight(), 4.0f, 0.5f);
    // The tolerance admits 0.5 to 1.5, the two extremes found above, so this only checks that a
    // usable value comes back.
    EXPECT_NEAR (getBevelBrightness (&loose, Edge::right), 1.0f, 0.5f);
}

//==============================================================================
namespace
{
// Member order matters: the scope points at the effect, and shown refers to the scope, so they are
// built in this order and destroyed in reverse.
struct ScopeRig
{
    ScopeRig() : shown (scope, 400, 200) {}

    // Puts samples directly into the left level queue, bypassing the effect's audio processing.
    void write (const std::vector<float>& samples) { effect.outNode.levelQueueLeft->writeTo (samples.data(), (int) samples.size()); }

    FFTProcessor effect;
    OscScope scope { &effect };
    ShowingView shown;
};

juce::Range<float> traceRange (const juce::Path& trace)
{
    // The trace must hold at least three points, since two are erased and the first of the rest is
    // read.
    auto points = pointsOf (trace);
    points.erase (points.begin(), points.begin() + 2);   // the two anchors of the vertical range
    auto range = juce::Range<float>::emptyRange (points.front().y);
    for (auto p : points)
        range = range.getUnionWith (p.y);
    return range;
}
}   // namespace

TEST (OscScope, ASineOfPeakOneSpansMostOfTheHeightAndSilenceIsFlat)
{
    ScopeRig r;
    std::vector<float> sine (1000);
    // The period is 100 samples and the phase starts at the crest, so exact peaks of 1 and -1 fall
    // on samples and the measured height is not short of them.
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (juce::MathConstants<double>::twoPi * (double) i / 100.0 + 0.5 * juce::MathConstants<double>::pi);
    r.write (sine);
    r.shown.paint();
    // Expected is 0.9 * 2 / 2.2, about 0.818 of the height, or some 164 of 200 pixels, centred on
    // 100.
    EXPECT_NEAR (traceRange (r.scope.lastTrace).getLength() / 200.0f, 0.9f * 2.0f / 2.2f, 0.002f);
    EXPECT_NEAR (traceRange (r.scope.lastTrace).getStart() + traceRange (r.scope.lastTrace).getLength() / 2, 100.0f, 0.5f);

    // A thousand zeros replace the whole ring, so nothing of the sine is left in the trace.
    r.write (std::vector<float> (1000, 0.0f));
    r.shown.paint();
    EXPECT_FLOAT_EQ (traceRange (r.scope.lastTrace).getLength(), 0.0f);
    EXPECT_NEAR (traceRange (r.scope.lastTrace).getStart(), 100.0f, 0.01f);
}

TEST (OscScope, ShowsTheNewestThousandSamplesAndTakesNonFiniteOnesAsZero)
{
    ScopeRig r;
    std::vector<float> ramp (1500);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / 1500.0f;
    ramp[1499] = std::numeric_limits<float>::infinity();
    r.write (ramp);
    r.shown.paint();
    // ringIndex marks the oldest sample. Of the 1500 written, 500 to 1499 remain; the last was
    // infinite and is checked separately below.
    for (int i = 0; i < 999; ++i)
        ASSERT_FLOAT_EQ (r.scope.ring[(r.scope.ringIndex + i) % 1000], (float) (500 + i) / 1500.0f) << i;
    EXPECT_EQ (r.scope.ring[(r.scope.ringIndex + 999) % 1000], 0.0f);
}

TEST (OscScope, WithoutAnEffectOnlyTheBackgroundShows)
{
    OscScope scope (nullptr);
    ShowingView shown (scope, 100, 100);
    const auto image = shown.paint();
    EXPECT_TRUE (scope.lastTrace.isEmpty());
    // Two distant pixels of equal colour show that no trace crosses the centre of the plain
    // background.
    EXPECT_EQ (image.getPixelAt (50, 50), image.getPixelAt (5, 5));
}

// A scope never fed, or fed silence over its silent trace, has nothing that moves: a silent
// strip playing on (a stopped loop's) costs no frames.
TEST (OscScope, HoldsStillWhenFedNothingOrSilenceOverSilence)
{
    ScopeRig r;
    EXPECT_FALSE (r.scope.frameChanged()) << "never fed";
    r.write (std::vector<float> (1500, 0.0f));
    EXPECT_FALSE (r.scope.frameChanged()) << "silence over the silent trace";
    // One non-zero sample is enough to count as movement.
    r.write ({ 0.5f });
    EXPECT_TRUE (r.scope.frameChanged());
}

// Fed nothing, the scope's afterglow drifts on for a while and then holds still; the strip keeps
// feeding it all the while, so the next samples start it again.
TEST (OscScope, HoldsStillOnceNothingHasArrivedAndWakesForTheNextSamples)
{
    ScopeRig r;
    r.effect.prepareToPlay (48000.0, 256);
    r.write (std::vector<float> (100, 0.5f));
    EXPECT_TRUE (r.scope.frameChanged());
    r.shown.paint();

    // Each call to frameChanged counts as one frame, so the quiet period can be run through
    // without painting or waiting.
    for (int frame = 0; frame < OscScope::quietFramesShown; ++frame)
        ASSERT_TRUE (r.scope.frameChanged()) << frame;
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_FALSE (r.scope.frameChanged()) << frame;

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.25f, block.getNumSamples());
    // Goes through the output node this time instead of writing to the queue directly, so the test
    // also covers the path by which the strip feeds the scope.
    r.effect.outNode.processAudio (block);
    EXPECT_TRUE (r.scope.frameChanged()) << "the strip was still feeding the queue";
}
