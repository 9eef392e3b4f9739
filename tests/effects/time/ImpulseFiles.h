#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace impulse_files
{
/** Writes a 24-bit WAV of the buffer at the rate; true when written. */
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    if (out == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return false;
    out.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** One full-scale sample followed by silence. */
inline bool writeSpike (const juce::File& file, double sampleRate = 48000.0, int length = 64)
{
    juce::AudioBuffer<float> b (1, length);
    b.clear();
    b.setSample (0, 0, 1.0f);
    return writeWav (file, b, sampleRate);
}

/** Left: a spike at 0; right: a spike `rightDelay` samples later. */
inline bool writeStereoPair (const juce::File& file, int rightDelay = 100, double sampleRate = 48000.0)
{
    juce::AudioBuffer<float> b (2, rightDelay + 64);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, rightDelay, 1.0f);
    return writeWav (file, b, sampleRate);
}

/** Seconds of seeded white noise at half scale. */
inline bool writeNoise (const juce::File& file, double seconds = 5.0, double sampleRate = 48000.0, int channels = 1)
{
    juce::AudioBuffer<float> b (channels, (int) (seconds * sampleRate));
    juce::Random random (1234);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, random.nextFloat() - 0.5f);
    return writeWav (file, b, sampleRate);
}
}   // namespace impulse_files
