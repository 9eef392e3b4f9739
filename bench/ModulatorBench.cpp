/*
 * Times the modulation pass on blocks of 256 samples at 48 kHz, first with four modulators of
 * different kinds driving eight parameters, then with one modulator by itself. The noise they
 * listen to comes from fixed random seeds, so repeated runs get the same input. The sample rate
 * goes into the shared device setup before a modulator is chosen or created, and results are read
 * through DoNotOptimize so that the work is not discarded.
 */
#include "BenchHelpers.h"
#include "parameters/ModulatorArray.h"
#include "parameters/SeqAutomator.h"

#include <memory>
#include <vector>

namespace
{
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;
constexpr int numParams = 8;

/** One LFO, one ADSR, one follower and one sequencer, each with a depth on eight parameters. */
struct ModulatedProcessor
{
    ModulatedProcessor()
    {
        shared->deviceSetup.sampleRate = sampleRate;
        mods.setMod (0, AutoMod::lfoMod);
        mods.addMod (AutoMod::adsrMod);
        mods.addMod (AutoMod::envelopeFollowerMod);
        auto seq = mods.addMod (AutoMod::sequencerMod);
        // Sixteen points spread over 0 to 1, each 0.01 past a sixteenth, with values cycling
        // through -0.4, 0 and 0.4: step 5 lies at 0.3225 with the value 0.4.
        if (auto* s = dynamic_cast<SeqAutomator*> (seq.get()))
            for (int step = 0; step < 16; ++step)
                s->setAutomationData ((float) step / 16.0f + 0.01f, (step % 3) * 0.4f - 0.4f);

        for (int i = 0; i < numParams; ++i)
        {
            auto p = std::make_unique<MidiParam> ("p" + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f));
            p->setValue (0.5f);
            // Depths of 0.1, 0.2, 0.3 and 0.4, one for each of the four modulators set up above.
            for (int j = 0; j < 4; ++j)
                p->getValueObject()->mod_scalars.add (0.1f * (float) (j + 1));
            // The list takes the bare pointer before the move leaves p empty; the parameter itself
            // stays where it is on the heap while the vector grows.
            list.add (p.get());
            params.push_back (std::move (p));
        }

        juce::Random rng (7);
        buffer.setSize (2, blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, (rng.nextFloat() * 2.0f - 1.0f) * 0.7f);
    }

    juce::SharedResourcePointer<MySharedData> shared;
    ModulatorArray mods;
    std::vector<std::unique_ptr<MidiParam>> params;
    juce::Array<MidiParam*> list;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
}   // namespace

// One block of the modulation pass: four modulators of different kinds moving eight parameters.
static void BM_Modulators_FourKindsDrivingEightParameters (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ModulatedProcessor processor;
    for (auto _ : state)
    {
        processor.mods.process (processor.buffer, processor.midi, processor.list, true);
        benchmark::DoNotOptimize (processor.list[0]->getValueObject()->modOffset.load());
    }
    reportRealTimeFraction (state, blockSize, sampleRate);
}
BENCHMARK (BM_Modulators_FourKindsDrivingEightParameters);

// Each kind alone, to see where the cost goes.
static void BM_Modulators_SingleKind (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<MySharedData> shared;
    shared->deviceSetup.sampleRate = sampleRate;
    auto mod = ModulatorArray::createModulator ((int) state.range (0));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random rng (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, rng.nextFloat() - 0.5f);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        mod->processAutomation (buffer, midi);
        benchmark::DoNotOptimize (mod->output.load());
    }
    // The range number that chose the modulator also indexes this table, so 1 reads "lfo"; the two
    // orders must agree.
    state.SetLabel (juce::String (std::array<const char*, 6> { "plain", "lfo", "follower", "adsr", "sequencer", "meta" }[(size_t) state.range (0)]).toStdString());
    reportRealTimeFraction (state, blockSize, sampleRate);
}
BENCHMARK (BM_Modulators_SingleKind)->DenseRange (1, 4);
