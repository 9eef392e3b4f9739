#pragma once

#include "TestHelpers.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "framework/MySharedData.h"
#include <functional>

namespace compressor_testing
{
/** A compressor from the factory, prepared and driven block by block on its own. */
struct CompressorRig
{
    using Signal = std::function<float (int channel, juce::int64 sample)>;

    explicit CompressorRig (double sampleRate = 48000.0, int blockSize = 256, int numChannels = 2)
        : rate (sampleRate), buffer (numChannels, blockSize)
    {
        std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (CompressorProcessor::compressorType));
        comp.reset (dynamic_cast<CompressorProcessor*> (made.release()));
        comp->prepareToPlay (sampleRate, blockSize);
        setPlaying (true);
    }

    /** The shared transport's playing flag, which the history and meter queues follow. */
    static void setPlaying (bool playing)
    {
        juce::SharedResourcePointer<MySharedData> shared;
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (playing);
        shared->playHead.setPositionInfo (info);
    }

    /** Sets a parameter in its own units, as a host would. */
    void set (CompressorProcessor::ParamIndex index, float value)
    {
        auto& p = comp->param (index);
        p.updateValue (p.toNormalised (value), false, 0.0);
    }

    /** One block of the signal; returns the output. */
    juce::AudioBuffer<float>& processBlock (const Signal& input)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, input (c, processed + i));
        comp->processBlock (buffer, midi);
        processed += buffer.getNumSamples();
        return buffer;
    }

    /** Whole blocks until at least `samples` more have passed; channel 0 of every output sample
        is appended to `out` when given. */
    void run (juce::int64 samples, const Signal& input, std::vector<float>* out = nullptr, int channel = 0)
    {
        const auto end = processed + samples;
        while (processed < end)
        {
            auto& b = processBlock (input);
            if (out != nullptr)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    out->push_back (b.getSample (channel, i));
        }
    }

    /** The next block boundary at or after a time in seconds, as a sample index. */
    juce::int64 boundaryAfter (double seconds) const
    {
        const juce::int64 block = buffer.getNumSamples();
        return ((juce::int64) std::ceil (seconds * rate) + block - 1) / block * block;
    }

    static float silence (int, juce::int64) { return 0.0f; }

    double rate;
    std::unique_ptr<CompressorProcessor> comp;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 processed = 0;
};
}   // namespace compressor_testing
