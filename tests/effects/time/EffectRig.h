#pragma once

#include "TestHelpers.h"
#include "framework/InternalPlugin.h"

#include <functional>
#include <memory>

namespace effect_testing
{
/** One internal effect on its own, prepared at a rate and block size under a fake transport and
    driven block by block through its full block path. */
template <typename Effect>
struct EffectRig
{
    using Signal = std::function<float (int channel, juce::int64 sample)>;

    explicit EffectRig (double sampleRate = 44100.0, int blockSize = 256, int channels = 2)
        : rate (sampleRate), block (channels, blockSize)
    {
        effect = std::make_unique<Effect>();
        effect->setPlayHead (&host);
        effect->prepareToPlay (rate, blockSize);
    }

    /** Processes n samples (one block, at most the prepared size) of the signal and returns them. */
    juce::AudioBuffer<float>& run (const Signal& input, int n = -1)
    {
        if (n < 0)
            n = block.getNumSamples();
        view.setDataToReferTo (block.getArrayOfWritePointers(), block.getNumChannels(), 0, n);
        for (int c = 0; c < view.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                view.setSample (c, i, input (c, processed + i));
        effect->setPlayHead (&host);
        effect->processBlock (view, midi);
        processed += n;
        host.advance (n, rate);
        return view;
    }

    /** Runs blocks of the signal for about `samples` samples, handing each output sample to sink. */
    void runFor (juce::int64 samples, const Signal& input, const std::function<void (juce::int64, const juce::AudioBuffer<float>&, int)>& sink = {})
    {
        const auto end = processed + samples;
        while (processed < end)
        {
            const auto start = processed;
            auto& out = run (input);
            if (sink)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    sink (start + i, out, i);
        }
    }

    static float silence (int, juce::int64) { return 0.0f; }
    static Signal constant (float v)
    {
        return [v] (int, juce::int64) { return v; };
    }

    double rate;
    testing_helpers::FakePlayHead host;
    std::unique_ptr<Effect> effect;
    juce::AudioBuffer<float> block, view;
    juce::MidiBuffer midi;
    juce::int64 processed = 0;
};

/** Sets a parameter to a value in its own units, as a control would. */
inline void setValue (MidiParam& p, float value) { p.updateValue (p.toNormalised (value), true, 0.0); }
}   // namespace effect_testing
