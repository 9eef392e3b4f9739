#pragma once

#include "TestHelpers.h"
#include "parameters/ParameterAutomator.h"

namespace modulator_testing
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Holds the process's shared state at a known rate and transport for a test's modulators. */
struct SharedTransport
{
    SharedTransport()
    {
        shared->currentSampleRate = sampleRate;
        host.bpm = 120.0;
        sync();
    }

    /** Copies the fake host into the shared play head, as the product processor does per block. */
    void sync() { shared->playHead.updateFromDAW (&host); }

    /** Moves the host on by one block and shares it. */
    void advance (int numSamples = blockSize)
    {
        host.advance (numSamples, sampleRate);
        sync();
    }

    /** Puts the host at a position in quarter notes and shares it. */
    void setPosition (double ppq)
    {
        host.ppqPosition = ppq;
        sync();
    }

    juce::SharedResourcePointer<MySharedData> shared;
    testing_helpers::FakePlayHead host;
};

/** Runs a modulator on one block of a constant level and returns its output. */
inline float runBlock (AutoMod& mod, float level = 0.0f, int numSamples = blockSize)
{
    juce::AudioBuffer<float> block (2, numSamples);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), level, numSamples);
    juce::MidiBuffer midi;
    mod.processAutomation (block, midi);
    return mod.output.load();
}
} // namespace modulator_testing
