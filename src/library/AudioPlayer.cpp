#include "library/AudioPlayer.h"

AudioPlayer::AudioPlayer()
{
    formatManager.registerBasicFormats();
    workBuffer.clear();
}

AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::prepareToPlay (int, double newSampleRate)
{
    const juce::ScopedLock sl (lock);
    sampleRate = juce::roundToInt (newSampleRate);
}

void AudioPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo&) noexcept
{
    if (! playing.load())
        return;

    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return;
}
