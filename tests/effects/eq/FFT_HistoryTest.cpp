/*
 * Drives a bar-synchronous spectrum history by hand and checks which frames it analyses and what
 * they hold. A test sets the phase of the bar and, where needed, the analyser's write position,
 * then calls process_frames, which works through the frames between the previous position and the
 * new one. The write position matters because a window can be analysed only when the writer is
 * outside it. Results are read under the lock of the frames array, as a running history would
 * require.
 */
#include "effects/eq/AnalyserTestHelpers.h"
#include "effects/eq/FFT_History.h"
#include <gtest/gtest.h>

using namespace analyser_testing;

namespace
{
/** A 4096-point analyser capturing 48 kHz bars at 120 bpm in 4/4, with a history whose
    thread is not started, so that the test runs process_frames itself. */
struct HistoryRig
{
    HistoryRig() : rig (48000.0, 512)
    {
        rig.analyser.setResolution (4096);
        // Follows setResolution, so that the frames are set up for 4096 points before a test reads
        // them.
        history.refreshFrames();
        rig.analyser.setBarCapture (true);
    }

    /** The transport at a phase of its bar, playing. */
    void moveTo (double phase)
    {
        // Both clocks have to agree: phase 0.5 gives beat 2 of 4 and sample 48000 of the 96000 in
        // a two-second bar.
        rig.transport.ppq = 4.0 * phase;
        rig.transport.timeInSamples = (juce::int64) (phase * 96000.0);
        rig.transport.apply (*rig.analyser.sharedData);
    }

    juce::int64 serialOf (int frame)
    {
        const juce::ScopedLock sl (history.frames.getLock());
        return history.frames[frame]->analysisSerial;
    }

    // The history holds on to the rig's analyser, so the rig is declared first: it is built before
    // the history and destroyed after it.
    AnalyserRig rig;
    FFT_History history { rig.analyser };
};
}   // namespace

TEST (FFT_History, StepsDivideTheBarAndAWindowIsReadyOnceTheWriterHasLeftIt)
{
    // With 128 frames a step is 750 samples at 48 kHz. At 44100 samples a bar the step is 344.53,
    // and the start is rounded down to 344.
    EXPECT_EQ (96000 / FFT_History::numFrames, 750);
    EXPECT_EQ (FFT_History::frameStart (64, 96000), 48000);
    EXPECT_EQ (FFT_History::frameStart (1, 44100), 344);

    struct Case
    {
        int start, size, bar, write;
        bool ready;
    };
    // A window is blocked while the write position lies inside it, and its end is exclusive: 0 to
    // 4096 is ready at 4096. The window from 94000 wraps past the bar's end to 2096, so writers at
    // 95000 and 1000 are both inside it, while 2100 and 93999 are outside.
    for (auto c : { Case { 0, 4096, 96000, 100, false }, Case { 0, 4096, 96000, 4096, true }, Case { 1000, 4096, 96000, 999, true },
                    Case { 94000, 4096, 96000, 95000, false }, Case { 94000, 4096, 96000, 1000, false },
                    Case { 94000, 4096, 96000, 2100, true }, Case { 94000, 4096, 96000, 93999, true } })
        EXPECT_EQ (FFT_History::isWindowReady (c.start, c.size, c.bar, c.write), c.ready) << c.start << " " << c.write;
}

TEST (FFT_History, AJumpInTheBarAnalysesTheFramesBetweenInOrder)
{
    HistoryRig h;
    ASSERT_EQ (h.rig.analyser.getBarBuffer()->getNumSamples(), 96000);
    // Frame 114 starts at 114 * 750 = 85500 and its 4096 samples end at 89596, short of 95000.
    h.rig.analyser.barWritePosition = 95000;   // past every window analysed here

    // 0.1 * 128 = 12.8 makes frame 12 the current one, so frame 11 is the last analysed. Its
    // serial is the lower bound for the next pass.
    h.moveTo (0.1);
    h.history.process_frames();
    EXPECT_EQ (h.history.getCurrentFrame(), 12);
    const auto before = h.serialOf (11);

    h.moveTo (0.9);
    h.history.process_frames();
    EXPECT_EQ (h.history.getCurrentFrame(), 115);
    auto last = before;
    // Rising serials show that the skipped frames were analysed one after another, oldest first,
    // and not just the newest.
    for (int f = 12; f <= 114; ++f)
    {
        EXPECT_GT (h.serialOf (f), last) << f;
        last = h.serialOf (f);
    }
    // 0.9 * 128 = 115.2: the current frame 115 and those after it have not been analysed and keep
    // serial 0.
    for (int f = 115; f < FFT_History::numFrames; ++f)
        EXPECT_EQ (h.serialOf (f), 0) << f;
}

TEST (FFT_History, AStoppedHostGoesBackToFrameZeroOverASilentBar)
{
    HistoryRig h;
    h.rig.feedSine (1000.0, 20);
    h.moveTo (0.5);
    // Set after the feed, which moves the write position itself.
    h.rig.analyser.barWritePosition = 95000;
    h.history.process_frames();
    ASSERT_EQ (h.history.getCurrentFrame(), 64);

    h.rig.transport.playing = false;
    h.rig.feedSine (1000.0, 1);
    h.history.process_frames();
    EXPECT_EQ (h.history.getCurrentFrame(), 0);
    const auto bar = h.rig.analyser.getBarBuffer();
    EXPECT_TRUE (bar->isSilent());

    // A silent bar analyses to magnitude 0 and mel 0 wherever a band holds bins.
    h.rig.transport.playing = true;
    // moveTo hands the transport to the analyser through apply, so the playing flag is set before
    // it.
    h.moveTo (0.1);
    h.rig.analyser.barWritePosition = 95000;
    h.history.process_frames();
    const juce::ScopedLock sl (h.history.frames.getLock());
    const auto* frame = h.history.frames[5];
    for (int k = 0; k < 2048; ++k)
        ASSERT_EQ (frame->bins[k].magnitude, 0.0f) << k;
    // -1 marks a band too narrow to hold a bin, which is distinct from a band whose bins are
    // silent.
    for (auto v : frame->mel)
        EXPECT_TRUE (v == 0.0f || v == -1.0f);
}

TEST (FFT_History, FramesCarryTheBandsTheirChangeAndTheCepstrum)
{
    HistoryRig h;
    h.moveTo (0.0);
    // 187 whole blocks make 95744 samples, nearly the full bar; the window of frame 10, from 7500
    // to 11596, lies well inside.
    for (int i = 0; i < 96000 / 512; ++i)
        h.rig.feed ([&] (auto& b, auto start) { fillSine (b, 800.0, 48000.0, start, 0.5f); });
    h.moveTo (0.5);
    h.rig.analyser.barWritePosition = 95000;
    h.history.process_frames();

    const juce::ScopedLock sl (h.history.frames.getLock());
    const auto* frame = h.history.frames[10];
    // Bins are 48000 / 4096 = 11.7 Hz apart, wider than some of the lowest bands, which therefore
    // catch no bin. Another resolution or rate would change this set.
    const std::set<int> empty { 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 14, 15, 18 };
    for (int b = 0; b < FFT_Frame::numMelBands; ++b)
    {
        EXPECT_EQ (frame->mel[b] == -1.0f, empty.count (b) > 0) << b;
        EXPECT_EQ (frame->melChange[b] == -1.0f, empty.count (b) > 0) << b;
    }
    EXPECT_NEAR (peakIndex (frame->mel.begin(), FFT_Frame::numMelBands), 64, 1) << "800 Hz lies in band 64";

    // A steady tone: the second of two frames changes little.
    EXPECT_LT (std::abs (frame->melChange[64]), 0.1f * frame->mel[64]);

    // The cepstrum is the cosine transform of the 128 bands.
    EXPECT_EQ (frame->mfcc[0], 0.0f);
    // Coefficient 0 is stored as zero instead of the sum of the bands. The others follow the
    // formula, with empty bands entering at their stored -1. The tolerance grows with the sum
    // because the stored values are floats.
    for (int k : { 1, 7, 40, 63 })
    {
        double sum = 0.0;
        for (int n = 0; n < 128; ++n)
            sum += 2.0 * frame->mel[n] * std::cos (juce::MathConstants<double>::pi * k * (2 * n + 1) / 256.0);
        EXPECT_NEAR (frame->mfcc[k], sum, 1.0e-3 * (1.0 + std::abs (sum))) << k;
    }
}

TEST (FFT_History, AResolutionChangeResizesTheFrames)
{
    HistoryRig h;
    h.rig.analyser.setResolution (2048);
    // Called directly, so the test does not depend on a change message being delivered.
    h.history.changeListenerCallback (&h.rig.analyser);
    const juce::ScopedLock sl (h.history.frames.getLock());
    ASSERT_EQ (h.history.frames.size(), FFT_History::numFrames);
    for (auto* f : h.history.frames)
        EXPECT_EQ (f->spectrum.size(), 2048);
}
