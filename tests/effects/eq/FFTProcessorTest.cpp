/*
 * Blocks go into an analyser, and the tests look at what comes out at each stage: the mono samples
 * waiting in its queue, the mel bands computed from them, and the stereo bar buffer written at the
 * transport's position. Audio is normally fed through a rig that also carries the transport. Tests
 * that read bands hold readersLock for as long as they use the returned pointer. The static
 * helpers for mel bands and bar length are tested on their own, and the last test builds both
 * analysers by type number.
 */
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "effects/eq/AnalyserTestHelpers.h"
#include "effects/eq/AudioVisualAP.h"
#include "framework/globals.h"
#include <gtest/gtest.h>

using namespace analyser_testing;

namespace
{
/** Counts the change messages a broadcaster sends. */
struct ChangeCounter : juce::ChangeListener
{
    // Registers for the object's whole life, so a counter must be declared after its broadcaster
    // and thus be destroyed first.
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    // Change messages are delivered asynchronously and several pending ones merge into one, so the
    // count moves only once the message loop has run.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// Empties the queue, so each check sees only what was queued since the last call.
std::vector<float> drain (LockFreeQueue& queue)
{
    std::vector<float> values ((size_t) queue.getNumReady());
    queue.readFrom (values.data(), (int) values.size());
    return values;
}
}   // namespace

TEST (FFTProcessor, ResolutionRoundsUpToAPowerOfTwoAndARepeatSendsNoMessage)
{
    FFTProcessor analyser;
    EXPECT_EQ (analyser.getSize(), 2048);
    ChangeCounter changes (analyser);

    struct Case
    {
        int requested, size, messages;
    };
    // The message counts are running totals. 1000 becomes 1024 and sends the first, asking for
    // 1024 again sends none, and 4000 becomes 4096 and sends the second.
    for (auto c : { Case { 1000, 1024, 1 }, Case { 1024, 1024, 1 }, Case { 4000, 4096, 2 }, Case { 4096, 4096, 2 } })
    {
        analyser.setResolution (c.requested);
        testing_helpers::runPostedMessages();
        EXPECT_EQ (analyser.getSize(), c.size) << c.requested;
        EXPECT_EQ (changes.count, c.messages) << c.requested;
        EXPECT_EQ (analyser.window.size(), c.size);
        // The queue is sized with the transform at twice its length: 2048 values for 1024 points,
        // 8192 for 4096.
        EXPECT_EQ (analyser.inputPipe.queue->getTotalSize(), 2 * c.size);
    }
    // Periodic Hann: the denominator is the size, so the last value is not 0.
    EXPECT_FLOAT_EQ (analyser.window[0], 0.0f);
    // The peak sits at exactly half the size, 2048 of 4096. A symmetric window would peak between
    // two samples.
    EXPECT_FLOAT_EQ (analyser.window[2048], 1.0f);
    EXPECT_GT (analyser.window[4095], 0.0f);
}

TEST (FFTProcessor, QueuesTheMonoMixOfTheNewestSamplesWithoutGrowingAnyBuffer)
{
    AnalyserRig rig (48000.0, 512);

    rig.feed ([] (auto& b, auto) {
        juce::FloatVectorOperations::fill (b.getWritePointer (0), 1.0f, b.getNumSamples());
        juce::FloatVectorOperations::fill (b.getWritePointer (1), -1.0f, b.getNumSamples());
    });
    auto values = drain (*rig.analyser.inputPipe.queue);
    ASSERT_EQ (values.size(), 512u);
    EXPECT_TRUE (std::all_of (values.begin(), values.end(), [] (float v) { return v == 0.0f; })) << "L = 1, R = -1 mixes to 0";

    // 300 samples, fewer than the 512 prepared: the queue must receive just the samples the block
    // has.
    juce::AudioBuffer<float> mono (1, 300);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 1.0f, 300);
    rig.analyser.processBlock_internal (mono, rig.midi);
    values = drain (*rig.analyser.inputPipe.queue);
    ASSERT_EQ (values.size(), 300u);
    EXPECT_TRUE (std::all_of (values.begin(), values.end(), [] (float v) { return v == 1.0f; })) << "a mono block is not halved";

    // A block far longer than prepared, at 2048 points: its newest 2047 samples.
    juce::AudioBuffer<float> longBlock (2, 4096);
    // Each sample's value is its own index and both channels agree, so the mix shows which samples
    // were kept. The newest 2047 of 4096 start at 4096 - 2047 = 2049.
    for (int i = 0; i < 4096; ++i)
        longBlock.setSample (0, i, (float) i), longBlock.setSample (1, i, (float) i);
    {
        // The counter's scope holds only the processing call, because drain allocates its vector.
        ScopedAllocationCounter counter;
        rig.analyser.processBlock_internal (longBlock, rig.midi);
        EXPECT_EQ (counter.getCount(), 0u);
    }
    values = drain (*rig.analyser.inputPipe.queue);
    ASSERT_EQ (values.size(), 2047u);
    EXPECT_EQ (values.front(), 2049.0f);
    EXPECT_EQ (values.back(), 4095.0f);

    // Outside values: a non-finite sample counts as 0.
    rig.feed ([] (auto& b, auto) {
        // The NaN is replaced before mixing, so the result is (0 + 1) / 2 = 0.5 and not 0 for the
        // whole frame.
        juce::FloatVectorOperations::fill (b.getWritePointer (0), std::numeric_limits<float>::quiet_NaN(), b.getNumSamples());
        juce::FloatVectorOperations::fill (b.getWritePointer (1), 1.0f, b.getNumSamples());
    });
    values = drain (*rig.analyser.inputPipe.queue);
    EXPECT_TRUE (std::all_of (values.begin(), values.end(), [] (float v) { return v == 0.5f; }));
}

TEST (FFTProcessor, ADisabledAnalyserQueuesNothing)
{
    AnalyserRig rig;
    rig.analyser.enabledParam.updateValue (0.0f, false, 0.0);
    rig.feedSine (1000.0, 2);
    EXPECT_EQ (rig.analyser.inputPipe.queue->getNumReady(), 0);
}

TEST (FFTProcessor, ASinePeaksWithinOneBandOfItsFrequencyAtEveryRate)
{
    struct Case
    {
        double rate;
        int size;
    };
    // The size grows with the rate, so the bins stay 2.7 to 2.9 Hz apart: 44100 / 16384 = 2.69 and
    // 192000 / 65536 = 2.93.
    for (auto c : { Case { 44100.0, 16384 }, Case { 48000.0, 16384 }, Case { 96000.0, 32768 }, Case { 192000.0, 65536 } })
    {
        AnalyserRig rig (c.rate, 1024);
        rig.analyser.setResolution (c.size);
        // The two extra blocks feed more than a full transform: 18 * 1024 = 18432 samples for
        // 16384 points.
        rig.feedSine (1000.0, c.size / 1024 + 2);

        const juce::ScopedLock sl (rig.analyser.readersLock);
        const float* bands = rig.analyser.getMelSpectrum (512);
        // The frequency's place on the mel scale, 0 to 1, scaled to the 512 bands. The peak may
        // fall one band to either side.
        const int expected = juce::roundToInt (AudioSpectrumMel.convertTo0to1 (1000.0f) * 512.0f);
        EXPECT_NEAR (peakIndex (bands, 512), expected, 1) << c.rate;
        // The bands are logarithmic, so 2 stands for a magnitude of 100.
        EXPECT_GT (bands[peakIndex (bands, 512)], 2.0f) << "log10 of a full-scale sine's band";
    }
}

TEST (FFTProcessor, TooFewNewSamplesKeepThePreviousBands)
{
    AnalyserRig rig (48000.0, 256);
    // 2560 samples, enough to fill the 2048-point transform once.
    rig.feedSine (1000.0, 10);
    const juce::ScopedLock sl (rig.analyser.readersLock);
    // Copied, because the pointer leads to the analyser's own bands. The two calls form one range,
    // so they must return the same address; the second finds no new samples.
    std::vector<float> first (rig.analyser.getMelSpectrum (256), rig.analyser.getMelSpectrum (256) + 256);
    // 256 samples are exactly an eighth of the size, which still counts as too few. The silence
    // must therefore leave the bands as they were.
    rig.feed ([] (auto& b, auto) { b.clear(); });   // 256 <= 2048 / 8
    const float* again = rig.analyser.getMelSpectrum (256);
    EXPECT_TRUE (std::equal (first.begin(), first.end(), again));
}

TEST (FFTProcessor, MelBandsHoldingNoBinReadMinusOne)
{
    // At 48 kHz and 4096 points, the bands of 128 that hold no bin.
    juce::Array<std::complex<float>> bins;
    // Every bin holds 1, so a reading of -1 can only come from a band without a bin. The bins lie
    // 48000 / 4096 = 11.7 Hz apart.
    bins.insertMultiple (0, { 1.0f, 0.0f }, 4096);
    std::array<float, 128> bands {};
    FFTProcessor::buildMelSpec (bins, bands.data(), 128, 48000.0f, nullptr, true);

    // A band can miss every bin only if it is narrower than that spacing, which happens at the low
    // end of the scale. The numbers left out, such as 6 and 7, are low bands on which a bin
    // happens to fall.
    const std::set<int> empty { 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 14, 15, 18 };
    for (int b = 0; b < 128; ++b)
    {
        if (empty.count (b) > 0)
            EXPECT_EQ (bands[(size_t) b], -1.0f) << b;
        else
            EXPECT_GT (bands[(size_t) b], 0.0f) << b;
    }
    EXPECT_NEAR (AudioSpectrumMel.convertFrom0to1 (64.0f / 128.0f), 800.0f, 0.5f) << "band 64 is centred on 800 Hz";
}

TEST (FFTProcessor, BarLengthFollowsTempoSignatureAndRate)
{
    struct Case
    {
        double rate, bpm;
        int numerator, length;
    };
    // The length is beats * 60 / bpm * rate: 3 beats at 60 bpm and 48 kHz make 144000. A missing
    // signature or a rate of 0 gives 44100, and a tempo of 0 counts as 120. One beat gives 48000,
    // as two would, and a very slow tempo is capped at 60 s.
    for (auto c : { Case { 44100.0, 120.0, 4, 88200 }, Case { 48000.0, 120.0, 4, 96000 }, Case { 96000.0, 120.0, 4, 192000 },
                    Case { 192000.0, 120.0, 4, 384000 }, Case { 48000.0, 120.0, 0, 44100 }, Case { 48000.0, 0.0, 4, 96000 },
                    Case { 48000.0, 120.0, 1, 48000 }, Case { 48000.0, 60.0, 3, 144000 }, Case { 0.0, 120.0, 4, 44100 },
                    Case { 48000.0, 0.001, 4, 48000 * 60 } })
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (c.bpm);
        // A numerator of 0 in the table means that the host reports no time signature.
        if (c.numerator != 0)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, 4 });
        EXPECT_EQ (FFTProcessor::barLengthFor (info, c.rate), c.length) << c.rate << " " << c.bpm << " " << c.numerator;
    }
}

TEST (FFTProcessor, BarCaptureWrapsAtTheBarsEndAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        AnalyserRig rig (rate, 2048);
        rig.analyser.setBarCapture (true);
        // Four beats at 120 bpm last two seconds.
        const int length = (int) (2 * rate);
        ASSERT_EQ (rig.analyser.getBarBuffer()->getNumSamples(), length);

        // The block starts 1000 samples before the bar's end, so its first 1000 samples fill the
        // end and the other 1048 go to the start, where the position is left.
        rig.transport.timeInSamples = length - 1000;
        rig.feed ([] (auto& b, auto) {
            // Counting from 1 sets every written sample apart from silence, and the negated right
            // channel shows that the two are stored separately.
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (0, i, (float) (i + 1)), b.setSample (1, i, -(float) (i + 1));
        });
        EXPECT_EQ (rig.analyser.barWritePosition.load(), 1048) << rate;
        const auto bar = rig.analyser.getBarBuffer();
        EXPECT_EQ (bar->getSample (0, length - 1000), 1.0f);
        EXPECT_EQ (bar->getSample (0, length - 1), 1000.0f);
        EXPECT_EQ (bar->getSample (0, 0), 1001.0f);
        EXPECT_EQ (bar->getSample (1, 1047), -2048.0f);
    }
}

TEST (FFTProcessor, ANewTempoPausesCaptureWithoutAllocatingUntilABufferIsMadeElsewhere)
{
    AnalyserRig rig (48000.0, 256);
    rig.analyser.setBarCapture (true);
    rig.feedSine (440.0, 4);
    ASSERT_EQ (rig.analyser.getBarBuffer()->getNumSamples(), 96000);

    // Halving the tempo doubles the bar to 192000 samples, so the 96000-sample buffer no longer
    // fits.
    rig.transport.bpm = 60.0;
    rig.transport.timeInSamples = 10000;
    // Starts at 1, so the check for 0 fails if the function never runs.
    std::size_t count = 1;
    testing_helpers::ProductHarness::onAudioThread ([&] {
        ScopedAllocationCounter counter;
        rig.feedSine (440.0, 1);
        count = counter.getCount();
    });
    EXPECT_EQ (count, 0u);
    // 10000 + 256 is where the position would stand if this block had been captured.
    EXPECT_NE (rig.analyser.barWritePosition.load(), 10256) << "capture paused";

    // The message thread makes the new bar; the next block captures into it.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return rig.analyser.getBarBuffer()->getNumSamples() == 192000; }));
    // The transport moved on during the paused block as well, so this one covers 10256 to 10512.
    rig.feedSine (440.0, 1);
    EXPECT_EQ (rig.analyser.barWritePosition.load(), 10512);

    // Stopped: the audio thread clears the bar once and goes back to its start.
    rig.transport.playing = false;
    // The first stopped block is enough to clear the bar and reset the position.
    rig.feedSine (440.0, 1);
    const auto bar = rig.analyser.getBarBuffer();
    EXPECT_TRUE (bar->isSilent());
    EXPECT_EQ (rig.analyser.barWritePosition.load(), 0);
}

TEST (FFTProcessor, TheFactoryBuildsTheAnalysersWithoutListingThem)
{
    struct Case
    {
        int type;
        const char* name;
    };
    for (auto c : { Case { 12, "FFT Processor" }, Case { 21, "AudioVisual" } })
    {
        // The caller owns what the factory returns, hence the unique_ptr.
        std::unique_ptr<InternalPlugin> effect (InternalPlugin::CreatePluginInstance (c.type));
        ASSERT_NE (effect, nullptr);
        EXPECT_EQ (effect->getName(), c.name);
        EXPECT_EQ (effect->pluginType, c.type);
        EXPECT_TRUE (effect->hasEditor());
    }
}
