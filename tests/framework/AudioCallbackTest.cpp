#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "effectshost/EffectsHost.h"
#include "framework/InternalPlugin.h"
#include "framework/MySharedData.h"
#include <gtest/gtest.h>

using testing_helpers::FakePlayHead;
using testing_helpers::ProductHarness;

namespace
{
/** A processor whose own processing is a fixed gain, with a switch for "loading". */
class ScaleProcessor : public InternalPlugin
{
public:
    ~ScaleProcessor() override { stopBackgroundWork(); }
    explicit ScaleProcessor (float g = -1.0f)
        : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
          gain (g)
    {
    }
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>& b, juce::MidiBuffer& m) override
    {
        b.applyGain (gain);
        ++calls;
        for (const auto e : midiToAdd)
            m.addEvent (e.getMessage(), e.samplePosition);
    }
    juce::Component* createNativeUI() override { return new juce::Component(); }
    bool isLoading() override { return loading; }
    void loadPreset (const juce::String& name, bool force) override
    {
        ++presetLoads;
        lastPreset = name;
        InternalPlugin::loadPreset (name, force);
    }

    float gain;
    bool loading = false;
    int calls = 0, presetLoads = 0;
    juce::String lastPreset;
    juce::MidiBuffer midiToAdd;
};

/** Runs n blocks of a constant through a processor; returns the last output. */
juce::AudioBuffer<float> run (InternalPlugin& p, int blocks, int blockSize, float value = 1.0f, int channels = 2)
{
    juce::AudioBuffer<float> b (channels, blockSize);
    juce::MidiBuffer m;
    for (int k = 0; k < blocks; ++k)
    {
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), value, blockSize);
        p.processBlock (b, m);
    }
    return b;
}
} // namespace

TEST (AudioCallback, SoftClipCurve)
{
    struct Case { float in, out; };
    const Case cases[] = { { 0.5f, 0.5f }, { 1.0f, 1.0f }, { -1.0f, -1.0f }, { 1.2f, 1.16f }, { -1.2f, -1.16f },
                           { 1.5f, 1.25f }, { 3.0f, 1.25f }, { -7.0f, -1.25f } };
    for (const auto& c : cases)
        EXPECT_NEAR (InternalPlugin::softClip (c.in), c.out, 1e-6) << c.in;

    const float nanOut = InternalPlugin::softClip (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (std::isnan (nanOut));
    EXPECT_EQ (nanOut, -1.25f);
}

TEST (AudioCallback, ProductOutputIsSoftClippedAndNeverNaN)
{
    ProductHarness h;
    h.processBlocks (30, [] (int, juce::int64) { return 3.0f; });
    auto& out = h.processBlock ([] (int, juce::int64) { return 3.0f; });
    EXPECT_EQ (out.getSample (0, 100), 1.25f);

    out = h.processBlock ([] (int, juce::int64 i) { return i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.2f; });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_FALSE (std::isnan (out.getSample (c, i))) << c << " " << i;
}

TEST (AudioCallback, LowRatesRunAt44100AndTheLoadingFadeTakes10ms)
{
    struct Case { double hostRate; int fadeSamples; };
    for (const auto& c : { Case { 22050.0, 441 }, Case { 44100.0, 441 }, Case { 48000.0, 480 }, Case { 96000.0, 960 } })
    {
        ScaleProcessor p;
        p.prepareToPlay (c.hostRate, 1024);
        EXPECT_EQ (p.getSampleRate(), juce::jmax (44100.0, c.hostRate)) << c.hostRate;
        EXPECT_EQ (p.currentSampleRate, (float) juce::jmax (44100.0, c.hostRate));
        EXPECT_EQ (p.loadingFade.getCurrentValue(), -100.0f);

        run (p, 1, c.fadeSamples - 1);
        EXPECT_TRUE (p.loadingFade.isSmoothing()) << c.hostRate;
        run (p, 1, 1);
        EXPECT_FALSE (p.loadingFade.isSmoothing()) << c.hostRate;
        EXPECT_EQ (p.loadingFade.getCurrentValue(), 0.0f);
    }
}

TEST (AudioCallback, LoadingCrossfadesToTheDryInputAndBack)
{
    // Held for the whole test, so the processor finds this device set-up and not a fresh one.
    juce::SharedResourcePointer<MySharedData> shared;
    shared->currentSampleRate = 44100.0;
    shared->currentBlockSize = 441;

    ScaleProcessor p (-1.0f);
    p.prepareToPlay (44100.0, 441);
    // Strips fade in over 100 ms; after that, the processed signal (-1) passes.
    auto out = run (p, 12, 441);
    EXPECT_NEAR (out.getSample (0, 440), -1.0f, 1e-5);

    // While loading, the subclass is not called and the dry input fades in over 10 ms.
    p.loading = true;
    const int callsBefore = p.calls;
    out = run (p, 1, 441);
    EXPECT_EQ (p.calls, callsBefore);
    EXPECT_NEAR (out.getSample (0, 440), 1.0f, 1e-2);
    out = run (p, 1, 441);
    EXPECT_EQ (out.getSample (0, 0), 1.0f);

    p.loading = false;
    out = run (p, 2, 441);
    EXPECT_NEAR (out.getSample (0, 440), -1.0f, 1e-5);
}

TEST (AudioCallback, BaseDryWetMixFollowsMixAndEnabled)
{
    ScaleProcessor p (-1.0f);
    p.usesBaseMix = true;
    p.prepareToPlay (44100.0, 441);
    run (p, 12, 441);

    struct Case { float mixPercent; bool enabled; float expected; };
    for (const auto& c : { Case { 100.0f, true, -1.0f }, Case { 50.0f, true, 0.0f }, Case { 0.0f, true, 1.0f }, Case { 100.0f, false, 1.0f } })
    {
        p.mixParam.setParamValue (c.mixPercent);
        p.enabledParam.updateValue (c.enabled ? 1.0f : 0.0f, false, 0.0);
        run (p, 1, 441);   // a change is spread over one block
        const auto out = run (p, 1, 441);
        EXPECT_NEAR (out.getSample (0, 0), c.expected, 1e-5) << c.mixPercent << " " << c.enabled;
        EXPECT_NEAR (out.getSample (1, 440), c.expected, 1e-5);
    }
}

// The dry copy is left out while neither the mix nor the loading fade hears it: whenever one of
// them does, it must hold this block's input, not a block from before. The mix is heard where the
// base applies it or where an owner does through mixToBuffer; elsewhere only the fade is.
TEST (AudioCallback, TheDryShareIsAlwaysThisBlocksInput)
{
    enum class Mixer { base, owner, nobody };
    for (const auto mixer : { Mixer::base, Mixer::owner, Mixer::nobody })
    {
        ScaleProcessor p (0.0f);   // the processed signal is silence: what is heard is the dry share
        p.usesBaseMix = mixer == Mixer::base;
        p.mixedByOwner = mixer == Mixer::owner;
        p.prepareToPlay (44100.0, 441);
        juce::AudioBuffer<float> b (2, 441);
        juce::MidiBuffer m;
        const auto block = [&] (float value) {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (b.getWritePointer (c), value, 441);
            p.processBlock (b, m);
            if (mixer == Mixer::owner)
                p.mixToBuffer (b);
        };
        for (int i = 0; i < 12; ++i)
            block (1.0f);

        struct Step { float mixPercent; bool enabled, loading; float dryShare; };
        const Step steps[] = { { 100.0f, true, false, 0.0f }, { 0.0f, true, false, 1.0f }, { 100.0f, true, false, 0.0f },
                               { 100.0f, false, false, 1.0f }, { 100.0f, true, false, 0.0f }, { 100.0f, true, true, 1.0f },
                               { 100.0f, true, false, 0.0f }, { 25.0f, true, false, 0.75f } };
        float input = 2.0f;
        for (const auto& s : steps)
        {
            p.mixParam.setParamValue (s.mixPercent);
            p.enabledParam.updateValue (s.enabled ? 1.0f : 0.0f, false, 0.0);
            p.loading = s.loading;
            block (input += 1.0f);   // a change is spread over one block
            block (input += 1.0f);
            const float share = mixer == Mixer::nobody && ! s.loading ? 0.0f : s.dryShare;
            for (int c : { 0, 1 })
                for (int i : { 0, 440 })
                    EXPECT_NEAR (b.getSample (c, i), share * input, 1e-4f)
                        << (int) mixer << " " << s.mixPercent << " " << s.enabled << " " << s.loading << " " << i;
        }
    }
}

TEST (AudioCallback, NoHostPlayHeadStillRunsTheStripsAndKeepsTheLastTempo)
{
    ProductHarness h (44100.0, 441);
    h.get().setPlayHead (nullptr);
    auto& product = h.get();
    auto& shared = *product.sharedData;
    EXPECT_EQ (shared.playHead.getPositionInfo().getBpm().orFallback (0.0), 120.0);

    // Straight calls without a play head: audio still passes through both strips.
    const auto out = run (product, 12, 441, 0.5f);
    EXPECT_NEAR (out.getSample (0, 440), 0.5f, 1e-5);
    EXPECT_EQ (shared.playHead.getPositionInfo().getBpm().orFallback (0.0), 120.0);
    const auto sig = shared.playHead.getPositionInfo().getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature { 0, 0 });
    EXPECT_EQ (sig.numerator, 4);
    EXPECT_EQ (sig.denominator, 4);

    // After a host tempo, a block without play head keeps it.
    h.host.bpm = 93.0;
    h.processBlock();
    product.setPlayHead (nullptr);
    run (product, 1, 441);
    EXPECT_EQ (shared.playHead.getPositionInfo().getBpm().orFallback (0.0), 93.0);
}

TEST (AudioCallback, ExtraHostChannelsRepeatTheProcessedPair)
{
    ScaleProcessor p (-1.0f);
    p.prepareToPlay (44100.0, 441);
    run (p, 12, 441, 1.0f, 4);
    juce::AudioBuffer<float> b (4, 441);
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), (float) (c + 1), 441);
    juce::MidiBuffer m;
    p.processBlock (b, m);
    EXPECT_NEAR (b.getSample (0, 10), -1.0f, 1e-5);
    EXPECT_NEAR (b.getSample (1, 10), -2.0f, 1e-5);
    EXPECT_EQ (b.getSample (2, 10), b.getSample (0, 10));
    EXPECT_EQ (b.getSample (3, 10), b.getSample (1, 10));
}

TEST (AudioCallback, CpuLoadIsMeasuredOnBlocksLongerThan64)
{
    ScaleProcessor p;
    p.prepareToPlay (44100.0, 256);
    run (p, 1, 64);
    EXPECT_EQ (p.cpuLoad.load(), 0.0f);
    run (p, 1, 65);
    EXPECT_GT (p.cpuLoad.load(), 0.0f);
}

TEST (AudioCallback, ProductMidiOutLevelRisesAndDecays)
{
    ScaleProcessor p;
    p.isProductProcessor = true;
    p.presetLoadAsked = true;
    p.prepareToPlay (44100.0, 256);
    FakePlayHead host;

    juce::AudioBuffer<float> b (2, 256);
    juce::MidiBuffer m;
    p.setPlayHead (&host);
    m.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 3);
    p.processBlock (b, m);
    EXPECT_EQ (p.midiLevels[1], 1.0f);
    EXPECT_EQ (m.getNumEvents(), 1);

    for (float expected : { 0.9f, 0.81f, 0.729f, 0.6561f, 0.59049f })
    {
        m.clear();
        p.processBlock (b, m);
        EXPECT_NEAR (p.midiLevels[1], expected, 1e-5);
    }
    for (int i = 0; i < 30; ++i)
        p.processBlock (b, m);
    EXPECT_EQ (p.midiLevels[1], 0.0f);

    // Events past the block's end are not handed back to the host.
    p.midiToAdd.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 300);
    p.midiToAdd.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 64), 10);
    p.processBlock (b, m);
    ASSERT_EQ (m.getNumEvents(), 1);
    EXPECT_EQ ((*m.begin()).getMessage().getNoteNumber(), 61);
    EXPECT_NEAR (p.midiLevels[1], 64.0f / 127.0f, 1e-6);
}

TEST (AudioCallback, ProductPostsTheDefaultPresetLoadOnce)
{
    FakePlayHead host;
    {
        ScaleProcessor p;
        p.isProductProcessor = true;
        p.prepareToPlay (44100.0, 256);
        p.setPlayHead (&host);
        run (p, 3, 256);
        EXPECT_EQ (p.presetLoads, 0);   // posted, not run on the audio thread
        EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return p.presetLoads > 0; }));
        testing_helpers::runMessageLoopFor (50);
        EXPECT_EQ (p.presetLoads, 1);
        EXPECT_EQ (p.lastPreset, "Default");
        EXPECT_TRUE (p.presetLoadAsked.load());
    }
    {
        // A state restored before the posted call runs wins.
        ScaleProcessor p;
        p.isProductProcessor = true;
        p.prepareToPlay (44100.0, 256);
        p.setPlayHead (&host);
        run (p, 1, 256);
        p.presetLoadAsked = true;
        testing_helpers::runMessageLoopFor (50);
        EXPECT_EQ (p.presetLoads, 0);
    }
    {
        // Effects and processors with a current preset never post.
        ScaleProcessor effect;
        effect.prepareToPlay (44100.0, 256);
        run (effect, 2, 256);
        ScaleProcessor named;
        named.isProductProcessor = true;
        named.stateTree.setProperty ("loaded_preset", "Warm", nullptr);
        named.prepareToPlay (44100.0, 256);
        named.setPlayHead (&host);
        run (named, 2, 256);
        testing_helpers::runMessageLoopFor (50);
        EXPECT_EQ (effect.presetLoads + named.presetLoads, 0);
    }
}

TEST (AudioCallback, LongerHostBlocksArePiecedWithoutAllocatingAndKeepMidiTimes)
{
    ScaleProcessor p (1.0f);
    p.isProductProcessor = true;
    p.presetLoadAsked = true;
    p.prepareToPlay (44100.0, 256);
    FakePlayHead host;
    p.setPlayHead (&host);
    run (p, 30, 256);

    juce::AudioBuffer<float> b (2, 1000);
    juce::MidiBuffer m;
    m.ensureSize (1024);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 0.25f, 1000);
    m.addEvent (juce::MidiMessage::controllerEvent (1, 1, 10), 5);
    m.addEvent (juce::MidiMessage::controllerEvent (1, 1, 20), 700);

    {
        ScopedAllocationCounter counter;
        p.processBlock (b, m);
        EXPECT_EQ (counter.getCount(), 0u);
    }
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR (b.getSample (1, i), 0.25f, 1e-6) << i;
    ASSERT_EQ (m.getNumEvents(), 2);
    auto it = m.begin();
    EXPECT_EQ ((*it).samplePosition, 5);
    EXPECT_EQ ((*++it).samplePosition, 700);
}

TEST (AudioCallback, DiagnosticMuteSilencesBlockAndMidi)
{
    ScaleProcessor p;
    p.prepareToPlay (44100.0, 256);
    p.sharedData->noAudioProcessing = true;
    juce::AudioBuffer<float> b (2, 256);
    b.clear();
    b.setSample (0, 3, 1.0f);
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (b, m);
    p.sharedData->noAudioProcessing = false;
    EXPECT_EQ (b.getMagnitude (0, 256), 0.0f);
    EXPECT_TRUE (m.isEmpty());
}

namespace
{
/** Per channel, a gain and an offset that go on only while its block is not marked clear, as a
    ringing tail does; or it clears its block, as a closing gate does. Notes where it worked. */
class TailProcessor : public InternalPlugin
{
public:
    ~TailProcessor() override { stopBackgroundWork(); }
    TailProcessor()
        : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        usesBaseMix = true;
    }
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override
    {
        workedAt = b.getReadPointer (0);
        if (clearsOutput)
        {
            b.clear();
            return;
        }
        if (b.hasBeenCleared())
            return;
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            b.applyGain (c, 0, b.getNumSamples(), c == 0 ? -0.5f : 0.75f);
            juce::FloatVectorOperations::add (b.getWritePointer (c), 0.01f * (float) (c + 1), b.getNumSamples());
        }
    }
    juce::Component* createNativeUI() override { return nullptr; }
    bool isLoading() override { return loading; }

    bool loading = false, clearsOutput = false;
    const float* workedAt = nullptr;
};
} // namespace

// A stereo host block is worked on in the host's own memory; every other shape is copied. Both
// must sound alike: the reference gets each block inside a four-channel host block, which is
// always copied, and both processors live through the same steps, clear marks included.
TEST (AudioCallback, TheHostsStereoPairWorkedInPlaceSoundsAsTheCopiedPair)
{
    struct Step { int channels, length; float mixPercent; bool loading, hostMarkedClear, clearsOutput, silent; };
    const Step steps[] = {
        { 2, 256, 100.0f, false, false, false, false }, { 2, 256, 50.0f, false, false, false, false }, { 1, 256, 50.0f, false, false, false, false },
        { 3, 256, 100.0f, false, false, false, false }, { 2, 100, 100.0f, false, false, false, false }, { 2, 256, 100.0f, true, false, false, false },
        { 2, 256, 60.0f, true, false, false, false },   { 2, 700, 70.0f, false, false, false, false },  { 1, 700, 100.0f, false, false, false, false },
        { 3, 600, 40.0f, true, false, false, false },   { 2, 256, 100.0f, false, false, false, false }, { 2, 256, 100.0f, false, false, false, false },
        // A copied block ends marked clear; after stereo blocks in place, a marked host block is
        // copied again and must find the mark those blocks left: none, so the tail goes on.
        { 2, 256, 100.0f, false, true, true, true },   { 2, 256, 100.0f, false, false, false, false }, { 2, 256, 100.0f, false, true, false, false },
        // And the other way: a block in place ends marked clear, the next marked host block keeps it.
        { 2, 256, 100.0f, false, false, true, true },  { 2, 256, 100.0f, false, true, false, true },  { 2, 256, 100.0f, false, false, false, false },
    };

    TailProcessor subject, reference;
    for (auto* p : { &subject, &reference })
        p->prepareToPlay (44100.0, 256);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> hostBlock (3, 700), referenceBlock (4, 700);
    int offset = 0;
    const auto fill = [&offset] (juce::AudioBuffer<float>& b, int channels, int n) {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, c < 2 ? 0.3f * std::sin (0.01f * (float) ((offset + i) * (c + 1))) + 0.1f * (float) c : 9.0f);
    };

    for (size_t k = 0; k < std::size (steps); ++k)
    {
        const auto& s = steps[k];
        juce::AudioBuffer<float> host (hostBlock.getArrayOfWritePointers(), s.channels, s.length);
        juce::AudioBuffer<float> ref (referenceBlock.getArrayOfWritePointers(), 4, s.length);
        fill (host, s.channels, s.length);
        fill (ref, 4, s.length);
        if (s.hostMarkedClear)
        {
            host.clear();
            ref.clear();
        }
        for (auto* p : { &subject, &reference })
        {
            p->mixParam.setParamValue (s.mixPercent);
            p->loading = s.loading;
            p->clearsOutput = s.clearsOutput;
            p->workedAt = nullptr;
        }

        {
            ScopedAllocationCounter counter;
            subject.processBlock (host, midi);
            EXPECT_EQ (counter.getCount(), 0u) << "step " << k;
        }
        reference.processBlock (ref, midi);

        const bool inPlace = s.channels == 2 && ! s.hostMarkedClear && ! s.loading;
        const float* lastPiece = host.getReadPointer (0) + (s.length - 1) / 256 * 256;
        EXPECT_EQ (subject.workedAt == lastPiece, inPlace) << "step " << k;

        int mismatches = 0;
        for (int c = 0; c < s.channels; ++c)
            for (int i = 0; i < s.length; ++i)
                if (host.getSample (c, i) != ref.getSample (c % 2, i) && mismatches++ == 0)
                    ADD_FAILURE() << "step " << k << " channel " << c << " sample " << i << ": "
                                  << host.getSample (c, i) << " vs " << ref.getSample (c % 2, i);
        EXPECT_EQ (mismatches, 0) << "step " << k;
        EXPECT_EQ (host.getMagnitude (0, s.length) == 0.0f, s.silent) << "step " << k;
        offset += s.length;
    }
}
