// Every effect the factory makes at its edges, at the host block sizes of low latency and of
// large buffers: bad samples, "Enabled" off, its reported latency, and knobs thrown from one end
// to the other.
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "TestHelpers.h"
#include "effects/OutputPins.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/distortion/ZestroProcessor.h"
#include "effects/eq/Vocoder.h"
#include "effects/time/DelayProcessor.h"
#include "effects/time/FlangerProcessor.h"
#include "effects/time/LfoDrivenEffect.h"
#include "effects/time/TremoloProcessor.h"
#include "framework/InternalPlugin.h"
#include "framework/KnobGlide.h"
#include "framework/MySharedData.h"
#include "parameters/DeferredNotifier.h"
#include "parameters/ParameterSetup.h"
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
constexpr int second = (int) rate;

/** Every type the factory makes, from its answer for each type number (null for the rest). */
const std::vector<int>& factoryTypes()
{
    static const std::vector<int> types = [] {
        std::vector<int> made;
        // Type numbers are stored in a byte's range; the factory knows a few dozen of them.
        for (int type = 0; type < 256; ++type)
            if (std::unique_ptr<InternalPlugin> effect { InternalPlugin::CreatePluginInstance (type) })
                made.push_back (type);
        return made;
    }();
    return types;
}

/** An effect from the factory, switched on, prepared for host blocks of one size under a playing
    transport and driven block by block. */
struct Driven
{
    Driven (int type, int hostBlock) : blockSize (hostBlock), block (2, hostBlock)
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

    /** Processes n samples of input (per channel, from sample `done` on) and hands each output
        sample to sink. What the effect's calls allocate or lock adds to audioThreadCalls. */
    void run (int n, const std::function<float (int, juce::int64)>& input,
              const std::function<void (int, juce::int64, float)>& sink = {})
    {
        for (int start = 0; start < n; start += blockSize)
        {
            const int len = juce::jmin (blockSize, n - start);
            block.setSize (2, len, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < len; ++i)
                    block.setSample (c, i, input (c, done + i));
            {
                const ScopedAllocationCounter counter;
                if (handsOverPlayHead)
                    effect->setPlayHead (&host);
                effect->processBlock (block, midi);
                audioThreadCalls += counter.getCount();
            }
            if (sink)
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < len; ++i)
                        sink (c, done + i, block.getSample (c, i));
            done += len;
            host.advance (len, rate);
        }
    }

    const int blockSize;
    testing_helpers::FakePlayHead host;
    /** Whether each block is handed the host's play head first, as a host does. */
    bool handsOverPlayHead = true;
    std::unique_ptr<InternalPlugin> effect;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    juce::int64 done = 0;
    std::size_t audioThreadCalls = 0;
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

/** Runs the check on each effect the factory makes but the skipped types, freshly made, switched
    on and prepared for the host block. */
void forEachEffect (int hostBlock, std::initializer_list<int> skipped, const std::function<void (Driven&)>& check)
{
    for (const int type : factoryTypes())
    {
        if (std::find (skipped.begin(), skipped.end(), type) != skipped.end())
            continue;
        Driven d (type, hostBlock);
        ASSERT_NE (d.effect, nullptr);
        SCOPED_TRACE (d.effect->getName().toStdString() + " (type " + std::to_string (type) + ")");
        check (d);
    }
}

/** Sets a parameter, in its own units, as a host does. */
void setValue (MidiParam& p, float value) { p.updateValue (p.toNormalised (value), true, 0.0); }

/** The effect's parameter shown under the name. */
MidiParam& knobCalled (InternalPlugin& effect, const juce::String& name)
{
    for (auto* p : effect.params)
        if (p != nullptr && p->getName (100) == name)
            return *p;
    ADD_FAILURE() << "no parameter " << name;
    return *effect.params[0];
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
    counted), and in a quarter second once half a second more has passed. A ramp or crossfade
    that lasts one host block shows at small blocks. */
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
    d.run (4 * d.blockSize + KnobGlide::lengthFor (rate), tone, sink);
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

//==============================================================================
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** A host block of noise with bad samples in it, as a cable plugged in or a faulty plug-in
    before the effect sends: at sample 5 and every 37th after it, each channel takes its values
    in turn. A channel without values keeps its noise. */
struct BadBlock
{
    const char* what;
    std::vector<float> left, right;

    float at (int channel, int sampleInBlock, float clean) const
    {
        const auto& values = channel == 0 ? left : right;
        if (values.empty() || sampleInBlock % 37 != 5)
            return clean;
        return values[(size_t) (sampleInBlock / 37) % values.size()];
    }
};

const std::vector<BadBlock>& badBlocks()
{
    static const std::vector<BadBlock> blocks {
        { "NaN and infinities on both", { nan, inf, -inf }, { inf, -inf, nan } },
        { "NaN on the left", { nan }, {} },
        { "NaN on the right", {}, { nan } },
        { "infinity on the left", { inf }, {} },
        { "minus infinity on the right", {}, { -inf } },
        { "NaN on the left, infinity on the right", { nan }, { inf } },
        { "infinity on the left, NaN on the right", { inf }, { nan } },
    };
    return blocks;
}

/** How an effect fed one bad block came back, against a twin set up the same way that never
    was; times are counted from the end of the bad block. */
struct Recovery
{
    std::string effect;
    /** One past the last non-finite output sample, 0 when there was none. */
    juce::int64 finiteFrom = 0;
    /** The largest level difference from the twin, in dB, over the tenths of a second from one
        to two seconds on. */
    double worstDb = 0.0;
    double energy = 0.0;
    /** Allocations and blocking locks made in the effect's calls from the bad block on. */
    std::size_t audioThreadCalls = 0;
};

/** Plays noise through the twin and through one instance per bad block, each fed its bad block
    a quarter of a second in, on a thread standing in for the host's audio thread. */
std::vector<Recovery> recoveriesOf (int type, int hostBlock, const std::function<void (InternalPlugin&)>& setUp, const std::vector<BadBlock>& bads)
{
    constexpr int span = 2 * second, window = second / 10;
    Driven twin (type, hostBlock);
    std::vector<std::unique_ptr<Driven>> hits;
    for (size_t k = 0; k < bads.size(); ++k)
        hits.push_back (std::make_unique<Driven> (type, hostBlock));
    setUp (*twin.effect);
    for (auto& hit : hits)
        setUp (*hit->effect);

    std::vector<Recovery> results (bads.size(), Recovery { twin.effect->getName().toStdString() });
    testing_helpers::ProductHarness::onAudioThread ([&] {
        std::vector<double> twinLevels ((size_t) (span / window), 0.0), levels (twinLevels.size());
        twin.run (second / 4, noise);
        const auto end = twin.done + hostBlock;
        twin.run (hostBlock, noise);
        twin.run (span, noise, [&] (int, juce::int64 i, float v) { twinLevels[(size_t) ((i - end) / window)] += (double) v * v; });

        for (size_t k = 0; k < bads.size(); ++k)
        {
            auto& d = *hits[k];
            auto& r = results[k];
            d.run (second / 4, noise);
            d.audioThreadCalls = 0;
            const auto start = d.done;
            d.run (hostBlock, [&] (int c, juce::int64 i) { return bads[k].at (c, (int) (i - start), noise (c, i)); });
            std::fill (levels.begin(), levels.end(), 0.0);
            d.run (span, noise, [&] (int, juce::int64 i, float v) {
                if (! std::isfinite (v))
                {
                    r.finiteFrom = i - end + 1;
                    return;
                }
                r.energy += (double) v * v;
                levels[(size_t) ((i - end) / window)] += (double) v * v;
            });
            for (size_t w = (size_t) (second / window); w < levels.size(); ++w)
                r.worstDb = juce::jmax (r.worstDb, std::abs (10.0 * std::log10 ((levels[w] + 1.0e-30) / (twinLevels[w] + 1.0e-30))));
            r.audioThreadCalls = d.audioThreadCalls;
        }
    });
    return results;
}
}   // namespace

/** Each test runs at the host block sizes of a low-latency host up to a large buffer. */
class EffectEdges : public ::testing::TestWithParam<int>
{
protected:
    int hostBlock() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P (HostBlocks, EffectEdges, ::testing::Values (16, 64, 256, 1024),
                          [] (const ::testing::TestParamInfo<int>& block) { return std::to_string (block.param); });

TEST_P (EffectEdges, EveryEffectRecoversFromBadSamples)
{
    struct Row
    {
        int type;
        std::string setting;
        std::function<void (InternalPlugin&)> setUp;
        std::vector<BadBlock> bads;
        /** Output samples after the bad block that may still be non-finite. */
        juce::int64 finiteWithin;
    };
    // A delay line may still play the bad block back once; by half a second it is gone.
    std::vector<Row> table;
    for (const int type : factoryTypes())
        if (type != Vocoder::typeCode)
            table.push_back ({ type, "its defaults", [] (InternalPlugin&) {}, { badBlocks().front() }, second / 2 });
    // The pitch shifter carries phases from frame to frame: every kind of bad block, at every shift.
    for (const float semis : { -24.0f, -12.0f, -5.0f, 0.0f, 7.0f, 12.0f, 24.0f })
        table.push_back ({ Vocoder::typeCode, "\"Pitch Shift\" " + std::to_string ((int) semis), [semis] (InternalPlugin& fx) { setValue (knobCalled (fx, "Pitch Shift"), semis); }, badBlocks(), 0 });

    for (const auto& row : table)
    {
        const auto results = recoveriesOf (row.type, hostBlock(), row.setUp, row.bads);
        for (size_t k = 0; k < results.size(); ++k)
        {
            const auto& r = results[k];
            SCOPED_TRACE (r.effect + " (type " + std::to_string (row.type) + ") at " + row.setting + ", " + row.bads[k].what);
            EXPECT_LE (r.finiteFrom, row.finiteWithin);
            EXPECT_GT (r.energy, 0.0);
            EXPECT_LE (r.worstDb, 1.0) << "from one second after the bad block, against an instance never fed it";
            EXPECT_EQ (r.audioThreadCalls, 0u) << "allocations or blocking locks in the recovery";
        }
    }
}

TEST_P (EffectEdges, EveryEffectLetsGoOfAPlayHeadOnceHandedNull)
{
    forEachEffect (hostBlock(), {}, [] (Driven& d) {
        d.handsOverPlayHead = false;
        auto gone = std::make_unique<CountingPlayHead>();
        d.effect->setPlayHead (gone.get());
        d.run (4 * d.blockSize, noise);

        // Hosts hand a play head for one block, then null: after that it may no longer exist.
        d.effect->setPlayHead (nullptr);
        EXPECT_EQ (d.effect->getPlayHead(), nullptr);
        const int readsBefore = gone->reads;
        d.run (4 * d.blockSize, noise);
        EXPECT_EQ (gone->reads, readsBefore) << "the play head handed before null was still read";

        // Gone for real: a kept pointer would now be read after its end (the address sanitiser
        // reports it), and the effect still plays.
        gone.reset();
        expectPlaysOn (d, second / 2, 0);
    });
}

TEST_P (EffectEdges, EnabledOffPassesTheInputDelayedOnlyByTheReportedLatency)
{
    // Zestro starts with its switch off and never reads it: honouring it now would silence
    // every stored Zestro, whose switch was saved off. Off, the multi-band compressor passes
    // its dry path, which its crossovers' all-passes shape as they shape the bands. The pitch
    // shifter ignores the switch.
    forEachEffect (hostBlock(), { ZestroProcessor::typeCode, MBandCompressorProcessor::multibandType, Vocoder::typeCode }, [] (Driven& d) {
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

TEST_P (EffectEdges, ReportedLatencyIsTheDelayHeardAtFullMix)
{
    // A flanger's sound is a delayed copy fed back: its delay is the effect, not latency.
    forEachEffect (hostBlock(), { FlangerProcessor::typeCode }, [] (Driven& d) {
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
        const bool smears = juce::StringArray { "AutoFilter", "MultiBand EQ", "Overdrive 5", "Zestro", "Hallmoth", "Multiband Compressor", "Curvette" }.contains (d.effect->getName());
        EXPECT_GE (measured, latency);
        EXPECT_LE (measured, latency + (smears ? 3 : 0));
    });
}

TEST_P (EffectEdges, ReportedLatencyFollowsTheLookaheadsChangedWhilePlaying)
{
    // The settings that move an effect's latency, each changed between blocks after playing
    // began; the first output of a click must come exactly when the host is told it comes.
    struct Setting
    {
        const char* knob;
        float value;
    };
    struct Row
    {
        int type;
        std::vector<Setting> settings;
        int expected;   // at 44.1 kHz
    };
    const std::vector<Row> table {
        { CompressorProcessor::compressorType, { { "Lookahead", 0.0f } }, 0 },
        { CompressorProcessor::compressorType, { { "Lookahead", 3.0f } }, 132 },
        { CompressorProcessor::compressorType, { { "Lookahead", 10.0f } }, 441 },
        { MBandCompressorProcessor::multibandType, { { "Lo Lookahead", 2.0f }, { "Mid Lookahead", 4.0f }, { "Hi Lookahead", 6.0f } }, 264 },
        { MBandCompressorProcessor::multibandType, { { "Lo Lookahead", 10.0f } }, 441 },
        { MBandCompressorProcessor::multibandType, { { "Mid Lookahead", 1.0f }, { "Hi Lookahead", 0.0f } }, 44 },
        { MBandCompressorProcessor::multibandType, { { "Lo Lookahead", 0.0f }, { "Mid Lookahead", 0.0f }, { "Hi Lookahead", 0.0f } }, 0 },
    };
    for (const auto& row : table)
    {
        Driven d (row.type, hostBlock());
        ASSERT_NE (d.effect, nullptr);
        SCOPED_TRACE (d.effect->getName().toStdString() + ", " + std::to_string (row.expected) + " samples");
        // Its lookaheads start at a setting of their own, so each row moves the latency.
        for (const auto& s : row.settings)
            setValue (knobCalled (*d.effect, s.knob), 7.0f);
        d.run (second / 8, [] (int, juce::int64) { return 0.0f; });
        for (const auto& s : row.settings)
            setValue (knobCalled (*d.effect, s.knob), s.value);
        d.run (second / 8, [] (int, juce::int64) { return 0.0f; });
        // The host hears of it on its message thread.
        DeferredNotifier::flushPending();
        const int reported = d.effect->getLatencySamples();
        EXPECT_EQ (reported, row.expected);

        const auto click = d.done + 7;
        juce::int64 firstHeard = -1;
        d.run (second / 8, [click] (int, juce::int64 i) { return i == click ? 0.5f : 0.0f; }, [&] (int, juce::int64 i, float v) {
            if (firstHeard < 0 && std::abs (v) > 1.0e-6f)
                firstHeard = i;
        });
        EXPECT_EQ (firstHeard - click, (juce::int64) reported);
    }
}

//==============================================================================
TEST_P (EffectEdges, JumpsOfTimeAndDepthDoNotClick)
{
    // Each knob set, in its own units, from one value to the other between two blocks.
    struct Jump
    {
        int type;
        const char* knob;
        float from, to;
        /** Another knob set to its top first, or none. */
        const char* atTop = nullptr;
    };
    const Jump table[] = {
        { TremoloProcessor::typeCode, "Depth", 0.0f, 100.0f },
        { TremoloProcessor::typeCode, "Depth", 100.0f, 0.0f },
        // A fast LFO stands far from its centre at the jump more often than not.
        { TremoloProcessor::typeCode, "Depth", 0.0f, 100.0f, "Freq" },
        { TremoloProcessor::typeCode, "Depth", 100.0f, 0.0f, "Freq" },
        // The delay's times in measures: 1/4 to 1/2 and back.
        { DelayProcessor::delayType, "Time 1", 0.25f, 0.5f },
        { DelayProcessor::delayType, "Time 1", 0.5f, 0.25f },
    };
    for (const auto& jump : table)
    {
        Driven d (jump.type, hostBlock());
        ASSERT_NE (d.effect, nullptr);
        if (jump.atTop != nullptr)
            knobCalled (*d.effect, jump.atTop).updateValue (1.0f, true, 0.0);
        auto& knob = knobCalled (*d.effect, jump.knob);
        setValue (knob, jump.from);
        ASSERT_NEAR (ParameterSetup::valueOf (knob), jump.from, 1.0e-3f);
        const auto s = stepsAround (d, [&] { setValue (knob, jump.to); });
        ASSERT_NEAR (ParameterSetup::valueOf (knob), jump.to, 1.0e-3f);
        expectNoClick (s, (d.effect->getName() + ", \"" + jump.knob + "\" " + juce::String (jump.from) + " to " + juce::String (jump.to)
                           + (jump.atTop != nullptr ? juce::String (", \"") + jump.atTop + "\" at its top" : juce::String())).toStdString());
    }
}

TEST_P (EffectEdges, DelayFollowsTempoChangesWithoutAClick)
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
    Driven d (DelayProcessor::delayType, hostBlock());
    for (const double bpm : { 126.0, 90.0 })
    {
        const auto s = stepsAround (d, [&] { setTempo (bpm); });
        expectNoClick (s, "to " + std::to_string ((int) bpm) + " bpm");
    }
    setTempo (120.0);
}

TEST_P (EffectEdges, EveryGainMixAndDepthKnobJumpsFromMinimumToMaximumWithoutAClick)
{
    for (const int type : factoryTypes())
    {
        Driven probe (type, hostBlock());
        ASSERT_NE (probe.effect, nullptr) << type;
        const auto knobs = knobsNamed (*probe.effect, { "Gain", "Mix", "Depth" });
        for (size_t k = 0; k < knobs.size(); ++k)
        {
            // Switches jump by nature.
            if (knobs[k]->isBoolean())
                continue;
            Driven d (type, hostBlock());
            auto* knob = knobsNamed (*d.effect, { "Gain", "Mix", "Depth" })[k];
            knob->updateValue (0.0f, true, 0.0);
            const auto s = stepsAround (d, [knob] { knob->updateValue (1.0f, true, 0.0); });
            expectNoClick (s, (d.effect->getName() + ", \"" + knob->getName (100) + "\"").toStdString());
        }
    }
}
