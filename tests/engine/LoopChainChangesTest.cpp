// Changing a playing loop's effects from the window is heard as a crossfade: adding, bypassing,
// switching back on and removing an effect, and loading a saved state, each leave no step in the
// output larger than the signal's own, and the host's thread neither allocates nor waits.
#include "HostAudioThread.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/GainProcessor.h"
#include "framework/NativePluginList.h"
#include "effects/distortion/BitCrusherProcessor.h"
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/eq/AudioVisualAP.h"
#include "effects/eq/FFTProcessor.h"
#include "effects/eq/LumethEQAP.h"
#include "effects/time/GlitchProcessor.h"
#include "effects/time/StutterProcessor.h"
#include "effects/time/TremoloProcessor.h"
#include <gtest/gtest.h>

namespace loop_chain_changes
{
using namespace looper_testing;

constexpr double rate = 48000.0;
constexpr int delayType = 4;

/** 375 Hz: a whole number of cycles in a bar, so the loop has no seam of its own. */
float tone (int, juce::int64 t) { return 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 375.0 * (double) t / rate); }

float largestStep (const std::vector<float>& x, juce::int64 from, juce::int64 to)
{
    float largest = 0.0f;
    for (auto i = juce::jmax ((juce::int64) 1, from); i < juce::jmin (to, (juce::int64) x.size()); ++i)
        largest = juce::jmax (largest, std::abs (x[(size_t) i] - x[(size_t) i - 1]));
    return largest;
}

struct EffectCase
{
    const char* name;
    int type;
    /** The controls that make the effect heard, and where the test puts them. */
    std::vector<std::pair<juce::String, float>> controls;
};

/** What was done and the host's samples (from the start of the output) it was done between. */
struct Change
{
    juce::String what;
    juce::int64 from, to;
};

/** A loop playing on the host's thread, its chain changed from this (message) thread. */
struct PlayingLoop
{
    explicit PlayingLoop (int block) : l (rate, block), blockSize (block)
    {
        l.press (VarnockProcessor::recNewLoopParam);
        l.run (bar, tone);
        l.press (VarnockProcessor::recNewLoopParam);
        l.run (bar / 4);
        l.settle();
    }

    EffectsHost& chain() { return *l.player (1).getEffectsHost(); }
    PluginEffect& slot() { return *chain().getSlot (0)->getEffect(); }
    juce::int64 now() const { return host->played() - host->firstSample(); }

    void play (juce::int64 seconds)
    {
        host = std::make_unique<HostAudioThread> (l, HostAudioThread::Mode::realTime, 120.0, blockSize);
        host->start (HostAudioThread::forever, ProductHarness::silence, (size_t) (seconds * (juce::int64) rate));
    }

    /** Lets the host play on for a while, the message thread dispatching meanwhile. */
    void playFor (double seconds) { host->waitFor (host->played() + (juce::int64) (seconds * rate)); }

    /** Makes a change, then lets the host play on for `settle` seconds. */
    template <typename Fn>
    void change (const juce::String& what, Fn&& fn, double settle = 2.8)
    {
        const auto from = now();
        fn();
        changes.push_back ({ what, from, now() });
        playFor (settle);
    }

    /** Adds the effect as the window's menu does, into the chain's first slot; an effect the menu
        does not list comes as a saved state names it. */
    void add (const EffectCase& effect)
    {
        juce::PluginDescription description;
        for (const auto& d : l.looper.sharedData->knownPluginList.getTypes())
            if (d.uniqueId == effect.type && d.category == "Native")
                description = d;
        if (auto unlisted = describeUnlistedNative (effect.type); unlisted != nullptr && description.uniqueId != effect.type)
            description = *unlisted;
        ASSERT_EQ (description.uniqueId, effect.type);
        chain().getSlot (0)->loadPlugin (description, true);
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return chain().getPlugin (0) != nullptr && ! l.looper.isLoading(); }, 10000));
        auto* instance = dynamic_cast<InternalPlugin*> (chain().getPlugin (0));
        ASSERT_NE (instance, nullptr);
        for (int i = 0; i < instance->getNumParams(); ++i)
            for (const auto& [name, value] : effect.controls)
                if (auto* p = instance->getControlParameter (i); p != nullptr && (p->getName (100) == name || p->id == name))
                    p->updateValue (p->toNormalised (value), true, 0.0);
    }

    /** The slot's power button, pressed as the window presses it. */
    void power() { slot().enabled.updateValue (slot().enabled.getValue() != 0.0f ? 0.0f : 1.0f, true, 0.0); }

    void remove()
    {
        chain().getSlot (0)->removePlugin();
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return chain().getPlugin (0) == nullptr; }, 10000));
    }

    /** A saved state loaded as the standalone's "Load a saved state..." loads it. */
    void load (const juce::MemoryBlock& state)
    {
        l.looper.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return l.loopsRestored (1); }, 20000));
    }

    Looper l;
    const int blockSize;
    std::unique_ptr<HostAudioThread> host;
    std::vector<Change> changes;
};

/** Around each change, no step above 1.5 times the signal's own: the larger of the steady
    stretches `before` seconds before it and from 0.6 s after it until `settle` seconds after it. */
void expectNoStepAround (const PlayingLoop& loop, const juce::String& where, double settle, double before = 1.0)
{
    const auto& out = loop.host->out;
    const auto second = (juce::int64) rate;
    const auto block = (juce::int64) loop.blockSize;
    for (const auto& c : loop.changes)
    {
        // After a change the echoes of the Delay come round once a loop (two seconds).
        const float own = juce::jmax (largestStep (out, c.from - (juce::int64) (before * rate), c.from - 2 * block),
                                      largestStep (out, c.to + second * 6 / 10, c.to + (juce::int64) ((settle - 0.2) * rate)));
        const float around = largestStep (out, c.from - 2 * block, c.to + second * 6 / 10);
        EXPECT_GT (own, 0.005f) << where << ", " << c.what << ": the loop is heard";
        EXPECT_LE (around, 1.5f * own) << where << ", " << c.what << ": a step of " << around << " where the signal's own is " << own
                                       << " (host samples " << c.from << " to " << c.to << ")";
    }
}

/** Controls that make an effect heard on the loop's tone where its defaults would leave it be. */
std::vector<std::pair<int, std::vector<std::pair<juce::String, float>>>> heardControls()
{
    return {
        { GainProcessor::gainType, { { "Gain", 6.0f } } },
        { LimiterProcessor::limiterType, { { "Threshold", -12.0f } } },
        { LumethEQAP::lumethType, { { "Freq 1", 375.0f }, { "Gain 1", 12.0f } } },
        { GlitchProcessor::typeCode, { { "Dry", -12.0f } } },
        { StutterProcessor::typeCode, { { "Thru", -12.0f } } },
        { BitCrusherProcessor::typeCode, { { "Bits", 4.0f } } },
        // At its 8 % the tremolo's gain comes within a hair of 1 at the top of its swing.
        { TremoloProcessor::typeCode, { { "Depth", 100.0f } } },
    };
}

/** The analysers and the modulator pass their input on untouched, switched on or not. */
bool heardAsItIs (int type)
{
    return type != FFTProcessor::fftType && type != AudioVisualAP::audioVisualType && type != EnvFollowerProcessor::envFollowerType;
}

/** How far the output heard through the effect lies from the output heard bypassed, in RMS: the
    tone repeats every 128 samples, so stretches a whole number of periods apart are compared. */
float heardDifference (const PlayingLoop& loop)
{
    const auto& out = loop.host->out;
    const auto on = loop.changes[0].from - (juce::int64) rate / 2, off = loop.changes[1].from - (juce::int64) rate / 2;
    const auto shift = (off - on) / 128 * 128;
    const juce::int64 length = 4800;
    double sum = 0.0;
    for (auto t = on; t < on + length; ++t)
        sum += juce::square ((double) out[(size_t) t] - (double) out[(size_t) (t + shift)]);
    return (float) std::sqrt (sum / (double) length);
}

TEST (LoopChainChanges, EachChangeIsACrossfadeAndTheHostNeitherAllocatesNorWaits)
{
    const EffectCase effects[] = {
        // The first line's band sits on the loop's tone, so its echoes are heard.
        { "Delay", delayType, { { "Feedback 1", 60.0f }, { "Freq 1", 375.0f }, { "Mix 1", 0.0f } } },
        { "Gain", GainProcessor::gainType, { { "Gain", 6.0f } } },
    };
    for (const int block : { 64, 256, 1024 })
        for (const auto& effect : effects)
        {
            const auto where = juce::String (effect.name) + ", blocks of " + juce::String (block);
            PlayingLoop loop (block);
            ASSERT_TRUE (loop.l.player (1).isPlaying()) << where;
            juce::MemoryBlock state;

            loop.play (20);
            loop.playFor (1.0);
            loop.change ("add", [&] { loop.add (effect); });
            loop.l.looper.getStateInformation (state);
            loop.change ("bypass", [&] { loop.power(); });
            loop.change ("un-bypass", [&] { loop.power(); });
            loop.change ("remove", [&] { loop.remove(); });
            loop.change ("state load", [&] { loop.load (state); });
            loop.host->finish();

            // A whole pass of the loop before each change: the Delay's echoes swell and fall
            // over it, so the signal's own steepest step is somewhere in that pass.
            expectNoStepAround (loop, where, 2.8, 2.0);
            EXPECT_EQ (loop.host->blockAllocations.load(), 0u) << where;
            EXPECT_EQ (loop.host->blockLocks.load(), 0u) << where;
        }
}

TEST (LoopChainChanges, BypassingAnyEffectIsACrossfade)
{
    // The slot's power switch is the effect's own "Enabled": an effect that stopped processing as
    // soon as it is off would leave the slot's fade nothing to fade from.
    std::vector<EffectCase> effects;
    juce::KnownPluginList listed;
    AddNativePlugs (&listed);
    for (const auto& d : listed.getTypes())
        effects.push_back ({ nullptr, d.uniqueId, {} });
    // The factory's effects the menu does not list, which saved states can still name.
    for (int type = 0; type < 100; ++type)
        if (describeUnlistedNative (type) != nullptr)
            effects.push_back ({ nullptr, type, {} });
    ASSERT_GT (effects.size(), 20u);

    // Each effect meets one of the block sizes, in turn, which keeps the table short.
    const int blocks[] = { 64, 256, 1024 };
    for (size_t i = 0; i < effects.size(); ++i)
    {
        auto& effect = effects[i];
        const int block = blocks[i % 3];
        for (const auto& [type, controls] : heardControls())
            if (type == effect.type)
                effect.controls = controls;
        PlayingLoop loop (block);
        ASSERT_TRUE (loop.l.player (1).isPlaying()) << "effect type " << effect.type;

        loop.play (8);
        loop.playFor (1.0);
        loop.add (effect);
        ASSERT_NE (loop.chain().getPlugin (0), nullptr) << "effect type " << effect.type;
        const auto where = loop.chain().getPlugin (0)->getName() + ", blocks of " + juce::String (block);
        // Some effects come switched off; each is heard before it is bypassed.
        if (loop.slot().enabled.getValue() == 0.0f)
            loop.power();
        loop.playFor (1.6);
        loop.change ("bypass", [&] { loop.power(); }, 1.6);
        loop.change ("un-bypass", [&] { loop.power(); }, 1.6);
        loop.host->finish();

        expectNoStepAround (loop, where, 1.6);
        EXPECT_TRUE (! heardAsItIs (effect.type) || heardDifference (loop) > 0.005f) << where << ": the effect is heard";
        EXPECT_EQ (loop.host->blockAllocations.load(), 0u) << where;
        EXPECT_EQ (loop.host->blockLocks.load(), 0u) << where;
    }
}
}   // namespace loop_chain_changes
