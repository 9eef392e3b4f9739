#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The system's own transport: a copy of the host's, or a clock that advances by itself.
    Written only on the audio thread, once per block, before anything in the block reads it. */
class CustomPlayHead : public juce::AudioPlayHead,
                       public juce::ChangeBroadcaster
{
public:
    CustomPlayHead();
    ~CustomPlayHead() override = default;

    /** Always holds a value: a copy of the current position. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** Advances the position by one block, at the stored tempo. */
    void moveMarkers (int numSamples, float sampleRate);

    /** Copies the host's transport; a null host, or one with no position, changes nothing. */
    void updateFromDAW (juce::AudioPlayHead* host);

    PositionInfo position;
    double lastPpqPosition = 0.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomPlayHead)
};
