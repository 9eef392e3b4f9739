#pragma once

#include "TestHelpers.h"
#include "effects/eq/FFTProcessor.h"

#include <cmath>

namespace analyser_testing
{
/** The shared transport as the product's audio thread would leave it: a rate, a tempo, a
    signature (numerator 0 gives none), a place in samples and quarter notes, playing or not. */
struct Transport
{
    double rate = 48000.0, bpm = 120.0;
    int numerator = 4;
    juce::int64 timeInSamples = 0;
    double ppq = 0.0;
    bool playing = true;

    void apply (MySharedData& shared) const
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (bpm);
        if (numerator != 0)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
        info.setTimeInSamples (timeInSamples);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        shared.playHead.setPositionInfo (info);
        shared.currentSampleRate = rate;
    }

    /** Moves on by a block, as a playing host does. */
    void advance (int numSamples)
    {
        timeInSamples += numSamples;
        ppq += numSamples / rate * bpm / 60.0;
    }
};

/** A stereo block of a sine, continuing from sample `start`. */
inline void fillSine (juce::AudioBuffer<float>& block, double frequency, double rate, juce::int64 start, float peak = 1.0f)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const float v = peak * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) (start + i) / rate);
        for (int c = 0; c < block.getNumChannels(); ++c)
            block.setSample (c, i, v);
    }
}

/** An analyser prepared at a rate and block length, under a transport, fed block by block. */
struct AnalyserRig
{
    explicit AnalyserRig (double rate = 48000.0, int blockSize = 512) : block (2, blockSize)
    {
        transport.rate = rate;
        transport.apply (*analyser.sharedData);
        analyser.prepareToPlay (rate, blockSize);
    }

    /** One block of the signal through the analyser's own hook; the transport moves on. */
    void feed (const std::function<void (juce::AudioBuffer<float>&, juce::int64)>& fill)
    {
        transport.apply (*analyser.sharedData);
        fill (block, transport.timeInSamples);
        analyser.processBlock_internal (block, midi);
        transport.advance (block.getNumSamples());
    }

    void feedSine (double frequency, int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            feed ([&] (auto& b, auto start) { fillSine (b, frequency, transport.rate, start); });
    }

    FFTProcessor analyser;
    Transport transport;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
};

/** The index of the largest value. */
inline int peakIndex (const float* values, int n)
{
    return (int) (std::max_element (values, values + n) - values);
}
}   // namespace analyser_testing
