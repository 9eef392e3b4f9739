// Every internal effect of the plug-in list at its edges: bad samples, "Enabled" off, its
// reported latency, and knobs thrown from one end to the other.
#include "TestHelpers.h"
#include "effects/OutputPins.h"
#include "effects/time/LfoDrivenEffect.h"
#include "effects/time/TremoloProcessor.h"
#include "framework/InternalPlugin.h"
#include "framework/KnobGlide.h"
#include "framework/MySharedData.h"
#include "framework/NativePluginList.h"
#include "parameters/WaveGeneratorWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 256;
constexpr int second = (int) rate;

struct Listed
{
    juce::String name;
    int type;
};

std::vector<Listed> listedEffects()
{
    juce::KnownPluginList list;
    AddNativePlugs (&list);
    std::vector<Listed> all;
    for (const auto& d : list.getTypes())
        all.push_back ({ d.name, d.uniqueId });
    return all;
}

/** A listed effect, switched on, prepared under a playing transport and driven block by block. */
struct Driven
{
    explicit Driven (int type)
    {
        effect.reset (InternalPlugin::CreatePluginInstance (type));
        if (effect == nullptr)
            return;
        effect->enabledParam.updateValue (1.0f, true, 0.0);
        effect->setPlayHead (&host);
        effect->prepareToPlay (rate, blockSize);
        // An LFO's wave table is rendered off the audio thread. Until the first one arrives the
        // wave reads flat, so its arrival in the middle of a measured span (a slow, sanitized
        // build) would be counted as the step of whatever the span measures.
        if (auto* lfoDriven = dynamic_cast<LfoDrivenEffect*> (effect.get()))
        {
            EXPECT_TRUE (wave_testing::waitForFreshTable (*lfoDriven->lfo.generator, 5000 * testing_helpers::slowdown));
        }
    }

    /** Processes n samples of input (per channel, from sample `done` on) and hands each output sample to sink. */
    void run (int n, const std::function<float (int, juce::int64)>& input,
              const std::function<void (int, juce::int64, float)>& sink = {})
    {
        for (int start = 0; start < n; start += blockSize)
        {
            const int len = juce::jmin (blockSize, n - start);
            juce::AudioBuffer<float> block (2, len);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < len; ++i)
                    block.setSample (c, i, input (c, done + i));
            if (handsOverPlayHead)
                effect->setPlayHead (&host);
            effect->processBlock (block, midi);
            if (sink)
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < len; ++i)
                        sink (c, done + i, block.getSample (c, i));
            done += len;
            host.advance (len, rate);
        }
    }

    testing_helpers::FakePlayHead host;
    /** Whether each block is handed the host's play head first, as a host does. */
    bool handsOverPlayHead = true;
    std::unique_ptr<InternalPlugin> effect;
    juce::MidiBuffer midi;
    juce::int64 done = 0;
};

float noise (int c, juce::int64 i) { return output_pins::noise (c, i); }

/** A host's play head that counts how often it is asked where the transport is. */
struct CountingPlayHead : testing_helpers::FakePlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        ++reads;
        return FakePlayHead::getPosition();
    }
    mutable int reads = 0;
};

/** Runs the check on each listed effect but the skipped ones, freshly made, switched on and prepared. */
void forEachListedEffect (std::initializer_list<const char*> skipped, const std::function<void (const Listed&, Driven&)>& check)
{
    for (const auto& listed : listedEffects())
    {
        if (juce::StringArray (skipped).contains (listed.name))
            continue;
        SCOPED_TRACE (listed.name.toStdString());
        Driven d (listed.type);
        ASSERT_NE (d.effect, nullptr);
        check (listed, d);
    }
}

/** Runs noise through for `length` samples: past the first `skipped`, every output sample is
    finite and not all of them are silent. */
void expectPlaysOn (Driven& d, int length, int skipped)
{
    int nonFinite = 0;
    double energy = 0.0;
    const auto counted = d.done + skipped;
    d.run (length, noise, [&] (int, juce::int64 i, float v) {
        if (i < counted)
            return;
        if (! std::isfinite (v))
            ++nonFinite;
        else
            energy += (double) v * v;
    });
    EXPECT_EQ (nonFinite, 0);
    EXPECT_GT (energy, 0.0);
}

/** Every parameter of the effect whose shown name or id holds one of the words, without repeats. */
std::vector<MidiParam*> knobsNamed (InternalPlugin& effect, std::initializer_list<const char*> words)
{
    std::vector<MidiParam*> found;
    for (auto* p : effect.params)
        for (const char* w : words)
            if (p != nullptr && (p->getName (100).containsIgnoreCase (w) || p->id.containsIgnoreCase (w))
                && std::find (found.begin(), found.end(), p) == found.end())
                found.push_back (p);
    return found;
}

/** A steady tone on both channels whose own steps are small: a jump in gain stands out. */
float tone (int c, juce::int64 i) { return 0.5f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) rate + (float) c); }

/** The largest step between neighbouring output samples of each channel, over what it was fed. */
struct LargestStep
{
    void operator() (int c, juce::int64, float v)
    {
        if (primed[(size_t) c])
            largest = juce::jmax (largest, std::abs (v - last[(size_t) c]));
        last[(size_t) c] = v;
        primed[(size_t) c] = true;
    }
    void restart()
    {
        largest = 0.0f;
        primed = { false, false };
    }
    std::array<float, 2> last {};
    std::array<bool, 2> primed { false, false };
    float largest = 0.0f;
};

/** Steps around a change made between two blocks: the largest in a quarter second of steady
    signal before it, from it on over four blocks and a whole knob glide (the step into the first
    counted), and in a quarter second once half a second more has passed. */
struct JumpSteps
{
    float before, atJump, after;
    float ratio() const { return atJump / juce::jmax (before, after, 1.0e-9f); }
};

JumpSteps stepsAround (Driven& d, const std::function<void()>& change)
{
    LargestStep steps;
    const auto sink = [&steps] (int c, juce::int64 i, float v) { steps (c, i, v); };
    d.run (second / 2, tone);
    d.run (second / 4, tone, sink);
    JumpSteps s {};
    s.before = steps.largest;
    change();
    steps.largest = 0.0f;
    d.run (4 * blockSize + KnobGlide::lengthFor (rate), tone, sink);
    s.atJump = steps.largest;
    d.run (second / 2, tone);
    steps.restart();
    d.run (second / 4, tone, sink);
    s.after = steps.largest;
    return s;
}

void expectNoClick (const JumpSteps& s, const std::string& what)
{
    // The ratio goes into the test report, where a knob close to the edge shows before it fails.
    ::testing::Test::RecordProperty (what, std::to_string (s.ratio()));
    EXPECT_LE (s.ratio(), 1.5f) << what << ": step " << s.atJump << " against steady steps " << s.before << " before and " << s.after << " after";
}

void setMixToFull (InternalPlugin& effect)
{
    effect.mixParam.updateValue (1.0f, true, 0.0);
    for (auto* p : knobsNamed (effect, { "Mix" }))
        p->updateValue (1.0f, true, 0.0);
}

/** The lag (0..maxLag) at which output best matches input, by normalised correlation over a span. */
int measuredDelay (const std::vector<float>& in, const std::vector<float>& out, int from, int span, int maxLag)
{
    int best = 0;
    double bestScore = -1.0;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (int i = from; i < from + span; ++i)
        {
            const double x = in[(size_t) (i - lag)], y = out[(size_t) i];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        const double score = xx > 0.0 && yy > 0.0 ? std::abs (xy) / std::sqrt (xx * yy) : 0.0;
        if (score > bestScore + 1.0e-9)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}
}   // namespace

TEST (EffectEdges, EveryListedEffectRecoversFromBadSamples)
{
    forEachListedEffect ({}, [] (const Listed&, Driven& d) {
        d.run (second / 4, noise);

        const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
        const auto start = d.done;
        d.run (blockSize, [&] (int c, juce::int64 i) { return (i - start) % 37 == 5 ? bad[(size_t) ((i - start + c) % 3)] : noise (c, i); });

        // A delay line may still play the bad block back once; by the second half it is gone.
        expectPlaysOn (d, second, second / 2);
    });
}

TEST (EffectEdges, EveryListedEffectLetsGoOfAPlayHeadOnceHandedNull)
{
    forEachListedEffect ({}, [] (const Listed&, Driven& d) {
        d.handsOverPlayHead = false;
        auto gone = std::make_unique<CountingPlayHead>();
        d.effect->setPlayHead (gone.get());
        d.run (4 * blockSize, noise);

        // Hosts hand a play head for one block, then null: after that it may no longer exist.
        d.effect->setPlayHead (nullptr);
        EXPECT_EQ (d.effect->getPlayHead(), nullptr);
        const int readsBefore = gone->reads;
        d.run (4 * blockSize, noise);
        EXPECT_EQ (gone->reads, readsBefore) << "the play head handed before null was still read";

        // Gone for real: a kept pointer would now be read after its end (the address sanitiser
        // reports it), and the effect still plays.
        gone.reset();
        expectPlaysOn (d, second / 2, 0);
    });
}

TEST (EffectEdges, EnabledOffPassesTheInputDelayedOnlyByTheReportedLatency)
{
    // Zestro starts with its switch off and never reads it: honouring it now would silence
    // every stored Zestro, whose switch was saved off.
    forEachListedEffect ({ "Zestro" }, [] (const Listed&, Driven& d) {
        d.effect->enabledParam.updateValue (0.0f, true, 0.0);
        const int latency = d.effect->getLatencySamples();

        // Past the start-up fades, every output sample is an input sample, `latency` earlier.
        int differing = 0;
        float worst = 0.0f;
        d.run (second, noise, [&] (int c, juce::int64 i, float v) {
            if (i < second / 2)
                return;
            const float want = noise (c, i - latency);
            if (v != want)
            {
                ++differing;
                worst = juce::jmax (worst, std::abs (v - want));
            }
        });
        EXPECT_EQ (differing, 0) << "worst difference " << worst << " at latency " << latency;
    });
}

TEST (EffectEdges, ReportedLatencyIsTheDelayHeardAtFullMix)
{
    // A flanger's sound is a delayed copy fed back: its delay is the effect, not latency.
    forEachListedEffect ({ "Flanger" }, [] (const Listed& listed, Driven& d) {
        setMixToFull (*d.effect);
        // At "Depth" 0 a modulated delay has nothing to sweep: what is left is its hidden delay.
        for (auto* depth : knobsNamed (*d.effect, { "Depth" }))
            depth->updateValue (0.0f, true, 0.0);

        std::vector<float> in, out;
        d.run (second, noise, [&] (int c, juce::int64 i, float v) {
            if (c != 0)
                return;
            in.push_back (noise (0, i));
            out.push_back (v);
        });
        const int latency = d.effect->getLatencySamples();
        const int measured = measuredDelay (in, out, second / 2, 4096, 2048);
        // Filters and shapers smear the signal over a few samples, where their correlation peaks.
        const bool smears = juce::StringArray { "AutoFilter", "Multi Band EQ", "Overdrive 5", "Zestro", "Hallmoth" }.contains (listed.name);
        EXPECT_GE (measured, latency);
        EXPECT_LE (measured, latency + (smears ? 3 : 0));
    });
}

//==============================================================================
TEST (EffectEdges, TremoloDepthJumpsWithoutAClick)
{
    for (const float from : { 0.0f, 1.0f })
    {
        const float to = 1.0f - from;
        Driven d (TremoloProcessor::typeCode);
        auto& depth = *d.effect->getControlParameter (TremoloProcessor::depthIndex);
        depth.updateValue (from, true, 0.0);
        const auto s = stepsAround (d, [&] { depth.updateValue (to, true, 0.0); });
        expectNoClick (s, "Depth " + std::to_string ((int) (from * 100)) + " to " + std::to_string ((int) (to * 100)) + " %");
    }
}

TEST (EffectEdges, DelayFollowsTempoChangesWithoutAClick)
{
    // The Delay reads the shared transport, which the product processor moves in a session.
    juce::SharedResourcePointer<MySharedData> shared;
    const auto setTempo = [&] (double bpm) {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        shared->playHead.setPositionInfo (info);
    };
    setTempo (120.0);
    Driven d (4);
    for (const double bpm : { 126.0, 90.0 })
    {
        const auto s = stepsAround (d, [&] { setTempo (bpm); });
        expectNoClick (s, "to " + std::to_string ((int) bpm) + " bpm");
    }
    setTempo (120.0);
}

TEST (EffectEdges, EveryGainMixAndDepthKnobJumpsFromMinimumToMaximumWithoutAClick)
{
    for (const auto& listed : listedEffects())
    {
        Driven probe (listed.type);
        ASSERT_NE (probe.effect, nullptr) << listed.name;
        const auto knobs = knobsNamed (*probe.effect, { "Gain", "Mix", "Depth" });
        for (size_t k = 0; k < knobs.size(); ++k)
        {
            // Switches jump by nature.
            if (knobs[k]->isBoolean())
                continue;
            Driven d (listed.type);
            auto* knob = knobsNamed (*d.effect, { "Gain", "Mix", "Depth" })[k];
            knob->updateValue (0.0f, true, 0.0);
            const auto s = stepsAround (d, [knob] { knob->updateValue (1.0f, true, 0.0); });
            expectNoClick (s, (listed.name + ", \"" + knob->getName (100) + "\"").toStdString());
        }
    }
}
