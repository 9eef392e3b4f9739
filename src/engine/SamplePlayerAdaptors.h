#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class SamplePlayer;

/** Turns changes of a player's transport and cue parameters into calls on the player, so
    that a button, a learned controller, a modulator and host automation all reach the
    transport the same way. Parameters deliver these calls on the message thread. */
class SamplePlayerMidiAdaptor : public juce::AudioProcessorParameter::Listener
{
public:
    /** Listens to every parameter of the player's array. Message thread. */
    explicit SamplePlayerMidiAdaptor (SamplePlayer& owner);
    /** Stops listening to every parameter the player holds now. Message thread. */
    ~SamplePlayerMidiAdaptor() override;

    /** Dispatches one change by parameter index. Message thread. */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

private:
    void pressCue (int cue);
    bool clipLoaded() const noexcept;

    SamplePlayer& player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayerMidiAdaptor)
};
