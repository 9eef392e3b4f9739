/*
 * Tests the multi-band compressor, which splits its input into three bands, compresses each with
 * an embedded compressor and sums them again. Its parameters are links to those of the embedded
 * effects, so the tests set them by name or index and read the result from the inner compressors,
 * from the audio or from the meter. MultibandRig drives one effect through its full block path and
 * measures RMS levels. Other tests compare a mono with a stereo instance, check the editor's
 * layout and dragging, and run the effect in the whole product to count allocations and locks.
 */
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/dynamics/MBandCompressorUI.h"
#include "effects/time/EffectRig.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/ControlTestHelpers.h"
#include <gtest/gtest.h>

namespace
{
using M = MBandCompressorProcessor;

// The caller owns the result, which is null if the factory does not give this type.
std::unique_ptr<M> fromFactory()
{
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (M::multibandType));
    return std::unique_ptr<M> (dynamic_cast<M*> (made.release()));
}

/** The factory's multi-band compressor on its own, driven through its full block path. */
struct MultibandRig : effect_testing::EffectRig<M>
{
    // The effect is replaced by one from the factory, so it has to be given the play head and be
    // prepared here before a block is run.
    explicit MultibandRig (double sampleRate = 48000.0, int blockSize = 256) : EffectRig (sampleRate, blockSize)
    {
        effect = fromFactory();
        effect->setPlayHead (&host);
        effect->prepareToPlay (sampleRate, blockSize);
    }

    /** Sets a parameter of the effect by its name, in its own units. */
    void set (const juce::String& name, float value)
    {
        // The search goes by the displayed name, such as "Mid Threshold". A misspelt name fails
        // the test instead of leaving a setting unchanged unnoticed.
        for (int i = 0; i < effect->getNumParams(); ++i)
            if (auto* p = effect->getMidiParam (i); p != nullptr && p->getName (100) == name)
                return effect_testing::setValue (*p, value);
        FAIL() << "no parameter " << name;
    }

    /** RMS of channel 0 over `samples` samples after `settle` samples of the same signal. */
    float rmsAfter (juce::int64 settle, juce::int64 samples, const Signal& input)
    {
        // The settling part is run and thrown away, so that filters, gains and envelopes are
        // steady when measuring starts. The sum is kept in double because it runs over thousands
        // of small squares. samples must be above 0, or the mean divides by zero.
        runFor (settle, input);
        double sum = 0.0;
        juce::int64 count = 0;
        runFor (samples, input, [&] (juce::int64, const juce::AudioBuffer<float>& b, int i) {
            sum += (double) b.getSample (0, i) * b.getSample (0, i);
            ++count;
        });
        return (float) std::sqrt (sum / (double) count);
    }
};

float dB (float x) { return 20.0f * std::log10 (x); }

// The level is that of the peak, so the RMS is 3 dB lower: a tone at -20 dBFS measures -23 dB.
MultibandRig::Signal tone (float hz, float dBFS, double rate)
{
    const float a = std::pow (10.0f, dBFS / 20.0f);
    return [=] (int, juce::int64 i) { return a * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate); };
}
}   // namespace

TEST (MBandCompressor, TwentyFourParametersLinkedToTheEmbeddedEffects)
{
    auto m = fromFactory();
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (m->getName(), "Multiband Compressor");
    ASSERT_EQ (m->getNumParams(), 24);
    const char* names[] = { "Lo Mix", "Mid Mix", "Hi Mix" };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (m->getMidiParam (i)->getName (100), names[i]);
    const char* kinds[] = { "Threshold", "Ratio", "Attack", "Release", "Lookahead", "Gain", "Knee" };
    const char* prefixes[] = { "Lo ", "Mid ", "Hi " };
    // Three mixes come first, then seven settings per band, which makes 3 + 3 * 7 = 24. With b = 1
    // and k = 0 the index is 10, "Mid Threshold".
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ (m->getMidiParam (3 + 7 * b + k)->getName (100), juce::String (prefixes[b]) + kinds[k]);

    // The three mixes are one: the equaliser's own.
    effect_testing::setValue (*m->getMidiParam (0), 40.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (m->getMidiParam (i)->getValueObject()->value.load(), 40.0f, 1.0e-3f);
    EXPECT_NEAR (m->bandEQ.mixParam.getValueObject()->value.load(), 40.0f, 1.0e-3f);

    // "Mid Threshold" moves the middle compressor alone.
    effect_testing::setValue (*m->getMidiParam (10), -33.0f);
    using C = CompressorProcessor;
    EXPECT_NEAR (ParameterSetup::valueOf (m->midCompressor.param (C::thresholdIndex)), -33.0f, 1.0e-3f);
    EXPECT_NEAR (ParameterSetup::valueOf (m->loCompressor.param (C::thresholdIndex)), -15.0f, 1.0e-3f);
    EXPECT_NEAR (ParameterSetup::valueOf (m->hiCompressor.param (C::thresholdIndex)), -15.0f, 1.0e-3f);
    // Index 8 is 3 + 5, the low band's gain, and 23 is 3 + 14 + 6, the high band's knee. Comparing
    // the value objects shows that they are the same object and not copies kept in step.
    EXPECT_EQ (m->getMidiParam (8)->getValueObject(), m->loCompressor.param (C::postGainIndex).getValueObject());
    EXPECT_EQ (m->getMidiParam (23)->getValueObject(), m->hiCompressor.param (C::kneeIndex).getValueObject());

    // The bands' detector equalisers are off.
    for (auto* c : { &m->loCompressor, &m->midCompressor, &m->hiCompressor })
        EXPECT_EQ (c->detectorEQ.enabledParam.getValueObject()->value.load(), 0.0f);
}

TEST (MBandCompressor, TonesKeepTheirLevelUntilTheirBandCompresses)
{
    struct Case
    {
        float hz;
        float loThreshold, loRatio;
        float minDrop, maxDrop;
    };
    // Thresholds at 0 dB: every band passes its tone; the low band alone at -40 dB and ratio 1
    // pulls the 50 Hz tone down and leaves 1 kHz alone.
    const Case cases[] = {
        { 50.0f, 0.0f, 0.5f, -0.1f, 0.1f },
        { 1000.0f, 0.0f, 0.5f, -0.1f, 0.1f },
        { 12000.0f, 0.0f, 0.5f, -0.1f, 0.1f },
        { 50.0f, -40.0f, 1.0f, 10.0f, 60.0f },
        { 1000.0f, -40.0f, 1.0f, -0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        MultibandRig rig (48000.0, 256);
        // Set in every case, because a new compressor starts at -15 dB.
        rig.set ("Mid Threshold", 0.0f);
        rig.set ("Hi Threshold", 0.0f);
        rig.set ("Lo Threshold", c.loThreshold);
        rig.set ("Lo Ratio", c.loRatio);
        const auto signal = tone (c.hz, -20.0f, rig.rate);
        // The peak of -20 dBFS turned into an RMS, about -23 dB, to match what rmsAfter measures.
        const float in = std::pow (10.0f, -20.0f / 20.0f) / std::sqrt (2.0f);
        const float out = rig.rmsAfter (48000, 24000, signal);
        // Positive when the output is quieter. The 50 Hz tone peaks 20 dB above the -40 dB
        // threshold, and at least 10 dB of that must go.
        const float drop = dB (in) - dB (out);
        EXPECT_GE (drop, c.minDrop) << c.hz << " Hz, low threshold " << c.loThreshold;
        EXPECT_LE (drop, c.maxDrop) << c.hz << " Hz, low threshold " << c.loThreshold;
    }
}

TEST (MBandCompressor, BandsAlignToTheLongestLookaheadWhichIsTheLatency)
{
    MultibandRig rig (48000.0, 256);
    // At 0 dB no band compresses the small impulse below, so its shape depends on delays and
    // crossovers alone.
    for (auto* band : { "Lo", "Mid", "Hi" })
        rig.set (juce::String (band) + " Threshold", 0.0f);
    rig.set ("Lo Lookahead", 0.0f);
    rig.set ("Mid Lookahead", 5.0f);
    rig.set ("Hi Lookahead", 10.0f);
    // Lookahead changes are taken up while blocks run, so ten silent blocks go first.
    rig.runFor (2560, MultibandRig::silence);
    // The longest lookahead decides: 10 ms at 48 kHz are 480 samples. The low band, with no
    // lookahead of its own, has to be delayed by all 480 and the middle one by the remaining 240.
    EXPECT_EQ (rig.effect->currentLatency(), 480);
    // The figure given to the host follows through the message loop, so it is waited for and not
    // read at once.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return rig.effect->getLatencySamples() == 480; }, 2000));

    const juce::int64 at = rig.processed + 100;
    std::vector<float> out;
    rig.runFor (
        4096, [at] (int, juce::int64 i) { return i == at ? 0.1f : 0.0f; }, [&] (juce::int64, const juce::AudioBuffer<float>& b, int i) { out.push_back (b.getSample (0, i)); });
    // The first sample collected is processed less the number collected, so the impulse sits at
    // index 100 of out.
    const auto offset = (size_t) (at - (rig.processed - (juce::int64) out.size()));
    // An exact zero is asked for: one band arriving early would already show before index 580.
    for (size_t i = 0; i < offset + 480; ++i)
        ASSERT_EQ (out[i], 0.0f) << "sample " << i;
    // The crossovers spread the impulse, so the peak may come up to 15 samples after the latency
    // and be well below 0.1, but it must stay above 0.03.
    const auto peak = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    const auto peakAt = (size_t) (peak - out.begin());
    EXPECT_GE (peakAt, offset + 480);
    EXPECT_LT (peakAt, offset + 480 + 16);
    EXPECT_GT (std::abs (*peak), 0.03f);
    // One peak: bands arriving apart would leave a second one 240 or 480 samples off.
    for (size_t i = peakAt + 32; i < out.size(); ++i)
        ASSERT_LT (std::abs (out[i]), 0.25f * std::abs (*peak)) << "sample " << i - offset;
}

TEST (MBandCompressor, DisabledOrDryItPassesTheAlignedInputAndNothingGoesNonFinite)
{
    MultibandRig rig (44100.0, 128);
    // Setting one mix sets it for all three bands, because they share one value.
    rig.set ("Lo Mix", 0.0f);
    for (auto* band : { "Lo", "Mid", "Hi" })
        rig.set (juce::String (band) + " Threshold", -60.0f);
    const auto signal = tone (440.0f, -6.0f, rig.rate);
    const float in = std::pow (10.0f, -6.0f / 20.0f) / std::sqrt (2.0f);
    // Thresholds of -60 dB would pull this tone far down. An unchanged level at mix 0 shows that
    // the dry path is heard; at mix 100 the level has to fall by more than 6 dB.
    EXPECT_NEAR (dB (rig.rmsAfter (22050, 22050, signal)), dB (in), 0.1f);
    rig.set ("Lo Mix", 100.0f);
    EXPECT_LT (dB (rig.rmsAfter (22050, 22050, signal)), dB (in) - 6.0f);
    rig.effect->enabledParam.updateValue (0.0f, false, 0.0);
    // The mix is still at 100, so the level returns because of the switch alone.
    EXPECT_NEAR (dB (rig.rmsAfter (22050, 22050, signal)), dB (in), 0.1f);

    rig.effect->enabledParam.updateValue (1.0f, false, 0.0);
    juce::Random random (3);
    for (int k = 0; k < 40; ++k)
    {
        // Starts at 3 to leave the mixes out; the output stays fully wet and a bad value in any
        // band would reach it.
        for (int i = 3; i < 24; ++i)
            rig.effect->getMidiParam (i)->updateValue (random.nextFloat(), false, 0.0);
        auto& out = rig.run ([&] (int, juce::int64) { return random.nextFloat() * 2.0f - 1.0f; });
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (c, i)));
    }
}

TEST (MBandCompressor, AMonoBlockSoundsAsEitherChannelOfAStereoBlockOfTwoEqualOnes)
{
    // The two channels share the crossovers' registers: neither may leak into the other, and a
    // mono block keeps nothing of the idle one.
    auto mono = fromFactory(), stereo = fromFactory();
    testing_helpers::FakePlayHead host;
    for (auto* m : { mono.get(), stereo.get() })
    {
        m->setPlayHead (&host);
        // A lookahead on the middle band brings its delay lines into play. 0.2 is on the 0 to 1
        // scale, and it is set before prepareToPlay.
        m->midCompressor.param (CompressorProcessor::lookaheadIndex).updateValue (0.2f, false, 0.0);
        m->prepareToPlay (48000.0, 256);
    }
    juce::MidiBuffer midi;
    juce::int64 done = 0;
    // The sizes stay within the 256 prepared for and include a single sample and odd lengths, so
    // filter state has to carry over uneven block edges.
    for (int n : { 256, 256, 37, 256, 1, 200, 256, 256, 256, 256 })
    {
        juce::AudioBuffer<float> a (1, n), b (2, n);
        for (int i = 0; i < n; ++i)
        {
            const auto t = (float) (done + i);
            // At 48 kHz the parts lie near 30 Hz, around 3.8 kHz and near 20 kHz, which gives each
            // band something to do.
            const float x = 0.5f * std::sin (0.004f * t) + 0.3f * std::sin (0.5f * t) * std::sin (0.001f * t) + 0.1f * std::sin (2.7f * t);
            a.setSample (0, i, x);
            b.setSample (0, i, x);
            b.setSample (1, i, x);
        }
        mono->processBlock (a, midi);
        stereo->processBlock (b, midi);
        for (int i = 0; i < n; ++i)
        {
            // Equality is exact, since both instances run the same arithmetic on the same samples.
            // Even a tiny leak between channels would show.
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "sample " << done + i;
            ASSERT_EQ (b.getSample (1, i), b.getSample (0, i)) << "sample " << done + i;
        }
        done += n;
    }
    // Shows that the high band carried signal, so that its part of the comparison was not silence
    // against silence.
    EXPECT_GT (mono->getBandLevel (M::highBand), -60.0f);
}

TEST (MBandCompressorUI, KnobsMeterAndDragsOnTheRows)
{
    StyleSheet::installIfMissing();
    auto m = fromFactory();
    std::unique_ptr<juce::Component> editor (m->createNativeUI());
    auto* ui = dynamic_cast<MBandCompressorUI*> (editor.get());
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getBounds().getWidth(), 400);
    EXPECT_EQ (ui->getBounds().getHeight(), 200);
    ui->resized();
    EXPECT_EQ (ui->midMixKnob->getBounds(), juce::Rectangle<int> (10, 20, 35, 35));
    EXPECT_EQ (ui->hiMixKnob->getBounds(), juce::Rectangle<int> (10, 60, 35, 35));
    EXPECT_EQ (ui->loRatioKnob->getBounds(), juce::Rectangle<int> (10, 100, 35, 35));
    EXPECT_EQ (ui->meter->getBounds(), juce::Rectangle<int> (50, 20, 260, 120));
    EXPECT_EQ (ui->midMixKnob->getParam(), m->getMidiParam (1));
    EXPECT_EQ (ui->loRatioKnob->getParam(), m->getMidiParam (4));

    auto& meter = *ui->meter;
    // Coordinates are the meter's own. The event has the same point as its start and its position,
    // so the value follows where the pointer is and not how far it has moved.
    const auto dragAt = [&] (float x, float y) {
        const juce::Point<float> p (x, y);
        meter.mouseDrag (control_testing::mouseEvent (meter, p, p, juce::ModifierKeys::leftButtonModifier, true));
    };
    // Threshold indices are 3 + 7 * band: 3 for low, 10 for middle and 17 for high.
    auto& hi = *m->getMidiParam (17);
    auto& mid = *m->getMidiParam (10);
    auto& lo = *m->getMidiParam (3);
    // x is a fraction of the width, 65 / 260 = 0.25, and y picks one of three rows 40 pixels high,
    // with the high band on top.
    dragAt (65.0f, 10.0f);
    EXPECT_NEAR (hi.getValue(), 0.25f, 1.0e-4f);
    struct Case
    {
        float x, y;
        MidiParam* moved;
        float value;
    };
    // Points outside the meter are clamped: y = -70 still moves the top row and y = 400 the bottom
    // one, while x = -30 gives 0 and x = 900 gives 1.
    for (const auto& c : { Case { 130.0f, 60.0f, &mid, 0.5f }, Case { 26.0f, 100.0f, &lo, 0.1f }, Case { 195.0f, -70.0f, &hi, 0.75f },
                           Case { 52.0f, 400.0f, &lo, 0.2f }, Case { -30.0f, 119.0f, &lo, 0.0f }, Case { 900.0f, 0.0f, &hi, 1.0f } })
    {
        dragAt (c.x, c.y);
        EXPECT_NEAR (c.moved->getValue(), c.value, 1.0e-4f) << c.x << ", " << c.y;
    }

    // Painted off screen: a threshold at its bottom spans the whole row.
    lo.updateValue (0.0f, false, 0.0);
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());
    // Both pixels lie in the low band's row, which begins at y = 80; the edge of the painted bar
    // falls between them.
    EXPECT_NE (image.getPixelAt (5, 86), image.getPixelAt (5, 84));
}

TEST (MBandCompressorUI, EachBandsMarkShowsItsOutputLevelOnItsThresholdScale)
{
    MultibandRig rig (48000.0, 256);
    // At 0 dB the middle band leaves the tone alone, so its level can be predicted.
    rig.set ("Mid Threshold", 0.0f);
    rig.rmsAfter (24000, 4800, tone (1000.0f, -20.0f, rig.rate));
    auto& m = *rig.effect;
    // The level reads as an RMS: a peak of -20 dBFS gives -23 dB. 1 kHz belongs to the middle
    // band, so the outer two stay far below.
    EXPECT_NEAR (m.getBandLevel (M::midBand), -23.0f, 0.5f);
    EXPECT_LT (m.getBandLevel (M::lowBand), -40.0f);
    EXPECT_LT (m.getBandLevel (M::highBand), -40.0f);

    BandedAudioLevelIndicators meter (m);
    meter.setSize (260, 120);
    // The mark uses the scale of the band's threshold parameter, so the level can be read against
    // the threshold: the level's place from 0 to 1 times the width of 260.
    EXPECT_NEAR (meter.markEnd (M::midBand), m.getMidiParam (10)->convertTo0to1 (m.getBandLevel (M::midBand)) * 260.0f, 1.0e-3f);
    EXPECT_GT (meter.markEnd (M::midBand), 100.0f);
    EXPECT_LT (meter.markEnd (M::lowBand), meter.markEnd (M::midBand));
}

TEST (MBandCompressor, SteadyBlocksAllocateAndLockNothingWhileBandSettingsMove)
{
    testing_helpers::ProductHarness h (48000.0, 256);
    auto* m = dynamic_cast<M*> (h.loadEffect (M::multibandType, 0));
    ASSERT_NE (m, nullptr);
    // Two tones, near 230 Hz and 6.9 kHz at this rate, keep more than one band busy.
    const auto signal = [] (int, juce::int64 i) { return 0.5f * std::sin (0.03f * (float) i) + 0.2f * std::sin (0.9f * (float) i); };
    std::size_t count = 0;
    testing_helpers::ProductHarness::onAudioThread ([&] {
        // Blocks run before counting starts, so work done once at the beginning is not charged to
        // the steady state.
        h.processBlocks (30, signal);
        for (int block = 0; block < 300; ++block)
        {
            ScopedAllocationCounter counter;
            // 24 parameters and seven values share no factor, so 168 of the 300 blocks already
            // cover each pairing. The counter is open during the change too, so setting a
            // parameter must not allocate or lock either.
            m->getMidiParam (block % 24)->updateValue ((float) (block % 7) / 6.0f, false, 0.0);
            h.processBlock (signal);
            count += counter.getCount();
        }
    });
    EXPECT_EQ (count, 0u);
}
