#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

/** The process's preview player: plays one preset's or sample's preview into the
    product's output. Idle until a preview is started; playback grows here later. */
class AudioPlayer : public juce::ChangeBroadcaster
{
public:
    AudioPlayer();
    ~AudioPlayer() override;

    /** Records the sample rate; the block size is not used. */
    void prepareToPlay (int blockSize, double sampleRate);
    /** Adds the preview's next samples to the buffer; returns at once while idle. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) noexcept;
    /** True while a preview plays. */
    bool isPlaying() const noexcept { return playing.load(); }
    /** The sample rate last given to prepareToPlay. */
    int getSampleRate() const noexcept { return sampleRate; }

private:
    juce::AudioFormatManager formatManager;
    juce::AudioBuffer<float> workBuffer { 2, 6000 };
    juce::MemoryBlock zeroBlock { 100000, true };
    juce::CriticalSection lock;
    std::atomic<bool> playing { false };
    int sampleRate = 44100;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPlayer)
};
