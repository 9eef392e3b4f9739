/*
 * Runs the equaliser in an effect rig and measures the outcome: the gain of a sine in dB for the
 * audio path, smoothed values for glides and the response paths for the display. Where one filter
 * is to be measured, soloBand leaves band 0 alone in use and through wraps the rig as the process
 * that sineGainDb drives. Type and order changes depend on the process-wide sample rate, which
 * SharedRate sets and puts back. Further tests cover scenes, the limiter and the moments at which
 * listeners hear of new curves.
 */
#include "FilterTestHelpers.h"
#include "effects/eq/LumethEQAP.h"
#include "effects/time/EffectRig.h"
#include "framework/MySharedData.h"
#include "parameters/DeferredNotifier.h"
#include "../../framework/PresetTestHelpers.h"
#include "framework/KnobGlide.h"

#include <gtest/gtest.h>

using namespace filter_testing;
using effect_testing::setValue;
using Rig = effect_testing::EffectRig<LumethEQAP>;

namespace
{
// The returned function holds a reference to rig and uses its MIDI buffer, so it must not outlive
// the rig.
Process through (Rig& rig)
{
    return [&rig] (juce::AudioBuffer<float>& b) { rig.effect->processBlock (b, rig.midi); };
}

/** Only band 0 in use, at hz, gainDb and q. */
void soloBand (LumethEQAP& eq, float hz, float gainDb, float q)
{
    // Clears set and nothing else: the other bands keep their enabled flag, and band 0 keeps its
    // type and order, so on a new equaliser the tests measure type 8.
    for (auto& band : eq.bands)
        band.set = false;
    eq.bands[0].set = true;
    eq.bands[0].enabled = true;
    setValue (*eq.getControlParameter (LumethEQAP::freqIndex (0)), hz);
    setValue (*eq.getControlParameter (LumethEQAP::gainIndex (0)), gainDb);
    setValue (*eq.getControlParameter (LumethEQAP::qIndex (0)), q);
}

/** The shared sample rate for the duration of a test; type and order changes need one. */
struct SharedRate
{
    // The old rate is read through shared, which is declared first and therefore ready by then.
    // Holding the pointer also keeps the shared object alive until the destructor has written the
    // rate back.
    explicit SharedRate (double rate) : before (shared->currentSampleRate.load()) { shared->currentSampleRate = rate; }
    ~SharedRate() { shared->currentSampleRate = before; }
    juce::SharedResourcePointer<MySharedData> shared;
    double before;
};
}   // namespace

TEST (LumethEQ, StartsWithFourPeakBands)
{
    LumethEQAP eq;
    EXPECT_EQ (eq.getName(), "Lumeth EQ");
    // Two parameters for the whole effect and three per band: with 10 bands that makes 32, so
    // index 31 is the last band's Q.
    EXPECT_EQ (eq.getNumParams(), 2 + 3 * LumethEQAP::numBands);
    EXPECT_EQ (eq.getControlParameter (1)->getName (20), "Post Gain");
    EXPECT_EQ (eq.getControlParameter (31)->getName (20), "Q 10");
    const float expectedHz[] = { 94.4f, 429.0f, 1452.0f, 4940.0f, 800.0f };
    for (int i = 0; i < LumethEQAP::numBands; ++i)
    {
        const auto& band = eq.bands[(size_t) i];
        const float hz = eq.getControlParameter (LumethEQAP::freqIndex (i))->getValueObject()->value.load();
        // Bands 4 to 9 share the last entry, 800 Hz. The margin is 0.2 %, about 0.19 Hz at 94.4
        // Hz.
        EXPECT_NEAR (hz, expectedHz[juce::jmin (i, 4)], expectedHz[juce::jmin (i, 4)] * 0.002f) << i;
        EXPECT_EQ (band.filterType.load(), 8) << i;
        EXPECT_NEAR (eq.getControlParameter (LumethEQAP::qIndex (i))->getValueObject()->value.load(), 2.0f, 1.0e-5f) << i;
        EXPECT_EQ (band.set.load(), i < 4) << i;
        EXPECT_EQ (band.enabled.load(), i < 4) << i;
        EXPECT_EQ (band.bandColour, juce::Colours::red.withRotatedHue ((float) i / 10.0f)) << i;
    }
    EXPECT_EQ (eq.focusedBand, -1);

    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (LumethEQAP::lumethType));
    EXPECT_NE (dynamic_cast<LumethEQAP*> (made.get()), nullptr);
}

// While a band glides it is designed every 64 samples, whatever the host's block: each design
// covers 64 of the 2205 samples of a 50 ms ramp, that share of the remaining way.
TEST (LumethEQ, GainGlidesOneDesignPerShortPieceAtEveryBlockSize)
{
    for (const int block : { 64, 512 })
    {
        Rig rig (44100.0, block);
        // A second of silence first, so that the glide starts from a settled gain of 1.
        rig.runFor (44100, Rig::silence);
        auto& band = rig.effect->bands[2];
        EXPECT_FLOAT_EQ (band.smoothedGain.getCurrentValue(), 1.0f);
        setValue (*rig.effect->getControlParameter (LumethEQAP::gainIndex (2)), 12.0f);
        const float target = std::pow (10.0f, 12.0f / 20.0f);
        // With pieces of 64 samples a design leaves 1 - 64 / 2205, about 0.971, of the way to the
        // target 3.981. After 512 samples, 8 pieces, the gain is near 1.63, and after 1024 near
        // 2.12. One design per block of 512 would give about 1.69 instead and miss the margin of
        // 0.005.
        const double kept = 1.0 - LumethEQAP::glidingPiece / 2205.0;
        for (int piecesDone = 512 / LumethEQAP::glidingPiece; piecesDone <= 1024 / LumethEQAP::glidingPiece; piecesDone += 512 / LumethEQAP::glidingPiece)
        {
            rig.runFor (512, Rig::silence);
            EXPECT_NEAR (band.smoothedGain.getCurrentValue(), target - (target - 1.0f) * (float) std::pow (kept, piecesDone), 0.005f) << "blocks of " << block;
        }
        rig.runFor (44100, Rig::silence);
        EXPECT_NEAR (band.smoothedGain.getCurrentValue(), target, 0.0011f);
    }
}

TEST (LumethEQ, APeakBandLiftsItsFrequencyAtEveryRateAndBlock)
{
    for (double rate : rates)
        for (int block : { 1, 64, 4096 })
        {
            if (block == 1 && rate > 48000.0)
                continue;
            Rig rig (rate, block);
            soloBand (*rig.effect, 1000.0f, 12.0f, 2.0f);
            // Quiet enough that the -6 dB limiter stays out of the way.
            EXPECT_NEAR (sineGainDb (through (rig), rate, block, 1000.0, (int) rate / 2, -1, 0, 2, 0.05f), 12.0, 0.2) << rate << " " << block;
        }
}

TEST (LumethEQ, TypeAndOrderSettleTheQRangeAndGain)
{
    SharedRate shared (44100.0);
    Rig rig (44100.0, 512);
    auto& eq = *rig.effect;
    auto* q = eq.getControlParameter (LumethEQAP::qIndex (0));
    auto* gain = eq.getControlParameter (LumethEQAP::gainIndex (0));
    struct Case
    {
        int type, order;
        float qEnd;
        bool gainOn;
    };
    // For the two cut filters the upper end of Q is 12 divided by the order, 12 / 4 = 3.0 and 12 /
    // 8 = 1.5, and the gain is switched off. The peak and the shelf have 12 at the orders tried
    // here and use their gain.
    const Case cases[] = { { FilterBand::lowPass, 4, 3.0f, false }, { FilterBand::peak2, 4, 12.0f, true }, { FilterBand::highPass, 8, 1.5f, false }, { FilterBand::lowShelf, 1, 12.0f, true } };
    for (const auto& c : cases)
    {
        eq.bands[0].filterType = c.type;
        eq.bands[0].order = c.order;
        // Type and order are plain stores; moveFilter carries them over to the Q range and the
        // gain's enabled state, so it has to come after both.
        eq.moveFilter (0);
        const auto& props = q->getValueObject()->getActiveProps();
        EXPECT_FLOAT_EQ (props.fullRange.start, 0.1f) << c.type;
        EXPECT_FLOAT_EQ (props.fullRange.end, c.qEnd) << c.type;
        EXPECT_FLOAT_EQ (props.currentRange.end, c.qEnd) << c.type;
        EXPECT_EQ (gain->isEnabled(), c.gainOn) << c.type;
    }
}

TEST (LumethEQ, AOneSidedBandFiltersOneChannelAndStaysOutOfTheSum)
{
    Rig rig (48000.0, 256);
    soloBand (*rig.effect, 1000.0f, 12.0f, 2.0f);
    // Channel 0 now skips the band, so the same sine must read 0 dB there and +12 dB on channel 1.
    rig.effect->bands[0].use_L = false;
    EXPECT_NEAR (sineGainDb (through (rig), 48000.0, 256, 1000.0, 24000, -1, 0, 2, 0.05f), 0.0, 0.05);
    EXPECT_NEAR (sineGainDb (through (rig), 48000.0, 256, 1000.0, 24000, -1, 1, 2, 0.05f), 12.0, 0.2);

    auto& eq = *rig.effect;
    // The paths are empty until the first refresh, so this has to come before they are read.
    eq.refreshResponseCurves (300);
    const auto band = eq.getFreqResponse (0), sum = eq.getFreqResponse (-1);
    // The paths carry dB as y without flipping it, so a boost lies at the larger y and the 12 dB
    // peak is the bottom edge of the bounds. The sum leaves the one-sided band out and stays flat
    // at 0.
    EXPECT_NEAR (band.getBounds().getBottom(), 12.0f, 0.3f);
    EXPECT_NEAR (sum.getBounds().getY(), 0.0f, 1.0e-4f);
    EXPECT_NEAR (sum.getBounds().getBottom(), 0.0f, 1.0e-4f);
}

TEST (LumethEQ, MixActsOnThePhaseMatchedDryCopy)
{
    struct Case
    {
        float mix;
        double expectedDb;
    };
    // Mix 1 gives the band's full 12 dB; mix 0 gives the dry copy alone, which must come out at 0
    // dB.
    for (const auto& c : { Case { 1.0f, 12.0 }, Case { 0.0f, 0.0 } })
    {
        Rig rig (48000.0, 256);
        soloBand (*rig.effect, 1000.0f, 12.0f, 2.0f);
        rig.effect->getControlParameter (LumethEQAP::mixIndex)->updateValue (c.mix, true, 0.0);
        EXPECT_NEAR (sineGainDb (through (rig), 48000.0, 256, 1000.0, 24000, -1, 0, 2, 0.05f), c.expectedDb, 0.2) << c.mix;
    }
}

TEST (LumethEQ, ASceneRestoresBandsAndLimiter)
{
    Rig source;
    auto& a = *source.effect;
    for (int i = 0; i < LumethEQAP::numBands; ++i)
    {
        // The fields follow different patterns over the bands, which helps to expose a value
        // stored under the wrong key. Band 5, for example, is not enabled, set, of type 6 and
        // order 2, with left off and right on.
        auto& band = a.bands[(size_t) i];
        band.enabled = i % 2 == 0;
        band.set = i % 3 != 0;
        band.filterType = 1 + i % 8;
        band.order = 1 << (i % 4);
        band.use_L = i % 4 != 1;
        band.use_R = i % 5 != 2;
    }
    a.limiter.enabled = false;
    a.limiter.threshold = -9.0f;
    a.limiter.attackLength = 300.0f;
    a.limiter.releaseLength = 7000.0f;
    juce::ValueTree scene ("scene");
    a.saveScene (scene);
    // Six keys for each of 10 bands and four for the limiter make 64, so a field added to the
    // scene changes this number.
    EXPECT_EQ (scene.getNumProperties(), 6 * LumethEQAP::numBands + 4);

    Rig target;
    auto& b = *target.effect;
    b.loadScene (scene);
    for (int i = 0; i < LumethEQAP::numBands; ++i)
    {
        const auto &x = a.bands[(size_t) i], &y = b.bands[(size_t) i];
        EXPECT_EQ (y.enabled.load(), x.enabled.load()) << i;
        EXPECT_EQ (y.set.load(), x.set.load()) << i;
        EXPECT_EQ (y.filterType.load(), x.filterType.load()) << i;
        EXPECT_EQ (y.order.load(), x.order.load()) << i;
        EXPECT_EQ (y.use_L.load(), x.use_L.load()) << i;
        EXPECT_EQ (y.use_R.load(), x.use_R.load()) << i;
    }
    EXPECT_FALSE (b.limiter.enabled.load());
    EXPECT_FLOAT_EQ (b.limiter.threshold.load(), -9.0f);
    EXPECT_FLOAT_EQ (b.limiter.attackLength.load(), 300.0f);
    EXPECT_FLOAT_EQ (b.limiter.releaseLength.load(), 7000.0f);

    // Stored values outside what a band can be are brought back into it.
    juce::ValueTree odd ("scene");
    // An order is brought to the nearer end of 1 to 8, so 0 becomes 1 and 12 becomes 8. A type
    // outside 1 to 8 becomes 8 instead, so 0 does not turn into 1.
    odd.setProperty ("order0", 0, nullptr).setProperty ("order1", 12, nullptr);
    odd.setProperty ("filterType0", 0, nullptr).setProperty ("filterType1", 9, nullptr);
    b.loadScene (odd);
    EXPECT_EQ (b.bands[0].order.load(), 1);
    EXPECT_EQ (b.bands[1].order.load(), 8);
    EXPECT_EQ (b.bands[0].filterType.load(), 8);
    EXPECT_EQ (b.bands[1].filterType.load(), 8);
}

TEST (LumethEQ, WithoutBandKeysAudioPassesThroughPostGain)
{
    struct Case
    {
        float postGainDb;
        double expectedDb;
    };
    // The knob's -12 dB is expected as the factor 0.251, which is -12.007 dB and so within the
    // margin of 0.02.
    for (const auto& c : { Case { 0.0f, 0.0 }, Case { -12.0f, 20.0 * std::log10 (0.251) } })
        for (double hz : { 100.0, 1000.0, 5000.0 })
        {
            Rig rig (48000.0, 256);
            rig.effect->loadScene (juce::ValueTree ("scene"));
            setValue (*rig.effect->getControlParameter (LumethEQAP::postGainIndex), c.postGainDb);
            // Measured once "Post Gain" has glided to its knob.
            EXPECT_NEAR (sineGainDb (through (rig), 48000.0, 256, hz, 24000, -1, 0, 2, 0.05f), c.expectedDb, 0.02) << hz << " " << c.postGainDb;
        }
}

TEST (LumethEQ, CurvesAreRecomputedOnlyWhenSomethingChanged)
{
    Rig rig (48000.0, 256);
    auto& eq = *rig.effect;
    EXPECT_TRUE (eq.getFreqResponse (-1).isEmpty());
    // Lets the start-up settle, so that a design still under way does not count as a change in the
    // refreshes below.
    rig.runFor (48000, Rig::silence);

    preset_testing::ChangeCounter messages (eq);
    // The deferred notifications are released first, so that the broadcaster can deliver them in
    // the same flush.
    const auto flush = [&] {
        DeferredNotifier::flushPending();
        eq.dispatchPendingMessages();
    };
    EXPECT_TRUE (eq.refreshResponseCurves (400));
    // A new number of points is enough to make the curves stale. Both refreshes come before the
    // flush, so their messages arrive as one.
    EXPECT_TRUE (eq.refreshResponseCurves (200));
    flush();
    EXPECT_EQ (messages.count, 1);
    EXPECT_EQ (eq.getNumCurvePoints(), 200);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (eq.bands[(size_t) i].responseCurve.size(), 200) << i;
    const auto sum = eq.getFreqResponse (-1);
    // x is the index of the point, so 200 points run from 0 to 199.
    EXPECT_FLOAT_EQ (sum.getBounds().getRight(), 199.0f);

    EXPECT_FALSE (eq.refreshResponseCurves (200));
    flush();
    EXPECT_EQ (messages.count, 1);
    EXPECT_EQ (eq.getFreqResponse (-1).toString(), sum.toString());

    // A switched band changes what is drawn without a new design.
    eq.bands[1].enabled = false;
    EXPECT_TRUE (eq.refreshResponseCurves (200));
    flush();
    EXPECT_EQ (messages.count, 2);
}

// The output limiter holds a loud signal under its threshold, unless the embedder's output is
// not heard (the compressor's detector), where it would hide the loud levels.
TEST (LumethEQ, TheLimiterActsOnlyWhereTheOutputIsHeard)
{
    for (bool limits : { true, false })
    {
        Rig rig (48000.0, 256);
        rig.effect->limitsOutput = limits;
        // A level of 0.9 is about -0.9 dB, so holding it under -6 dB takes off about 5 dB; the
        // check asks for more than 4. Without the limiter the level must come through unchanged.
        const double db = sineGainDb (through (rig), 48000.0, 256, 1000.0, 24000, -1, 0, 2, 0.9f);
        if (limits)
            EXPECT_LT (db, -4.0);
        else
            EXPECT_NEAR (db, 0.0, 0.02);
    }
}
