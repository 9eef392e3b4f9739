#pragma once

#include "framework/InternalPlugin.h"

/** Carries program-change steps from the audio thread to the message thread. The audio thread
    only adds to a counter and triggers the updater, whose message is made once up front, so it
    never allocates; the message thread then steps through the presets. Destroyed with its owner,
    so a step that arrives later does nothing. */
class InternalPlugin::PresetStepper : private juce::AsyncUpdater
{
public:
    explicit PresetStepper (InternalPlugin& owner) : plugin (owner) {}
    ~PresetStepper() override { cancelPendingUpdate(); }

    /** Audio thread: one step forward (+1) or back (-1). */
    void post (int step) noexcept
    {
        pending.fetch_add (step);
        triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override
    {
        for (int steps = pending.exchange (0); steps != 0; steps += steps > 0 ? -1 : 1)
        {
            if (steps > 0)
                plugin.nextPreset();
            else
                plugin.prevPreset();
        }
    }

    InternalPlugin& plugin;
    std::atomic<int> pending { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStepper)
};
