#pragma once

#include <juce_events/juce_events.h>

class InternalPlugin;

/** Posts the load of a processor's default preset to the message thread. Posting from
    the audio thread does not allocate, and a pending post dies with its processor. */
class DefaultPresetPoster : public juce::AsyncUpdater
{
public:
    /** A poster for one processor, which owns it. */
    explicit DefaultPresetPoster (InternalPlugin& p) : owner (p) {}
    ~DefaultPresetPoster() override { cancelPendingUpdate(); }

    /** Loads the default preset unless some preset load was asked for meanwhile. */
    void handleAsyncUpdate() override;

private:
    InternalPlugin& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultPresetPoster)
};
