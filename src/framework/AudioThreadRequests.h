#pragma once

#include "framework/InternalPlugin.h"

/** Carries requests made on the audio thread (or any thread but the message thread) to the
    message thread: program-change preset steps, parameter touches to record, the load of the
    default preset and news of the modulators. The asking side only writes atomics or a
    fixed-size FIFO and raises the deferred-work flag, so it never allocates, locks or posts a
    message. Destroyed with its owner, so a request that arrives later does nothing. */
class InternalPlugin::AudioThreadRequests : private DeferredNotifier::Client
{
public:
    explicit AudioThreadRequests (InternalPlugin& owner) : plugin (owner) {}
    ~AudioThreadRequests() override { stopDeferredWork(); }

    /** One preset step forward (+1) or back (-1). */
    void postPresetStep (int step) noexcept
    {
        pendingSteps.fetch_add (step);
        requestDeferredWork();
    }

    /** The modulators asked to be rebuilt: modsChanged is sent from the message thread. */
    void postModsChanged() noexcept
    {
        modsChangedWanted = true;
        requestDeferredWork();
    }

    /** A touched parameter to record into a step sequencer; dropped when the FIFO is full. */
    void postRecording (int parameterIndex) noexcept
    {
        {
            const juce::SpinLock::ScopedLockType sl (writeLock);
            const auto scope = fifo.write (1);
            if (scope.blockSize1 > 0)
                indices[(size_t) scope.startIndex1] = parameterIndex;
        }
        requestDeferredWork();
    }

    /** The default preset, unless a preset load is asked for meanwhile or the object has a
        preset already. */
    void postDefaultPresetLoad() noexcept
    {
        defaultPresetWanted = true;
        requestDeferredWork();
    }

private:
    void handleDeferredWork() override
    {
        if (modsChangedWanted.exchange (false))
            plugin.modsChanged.sendChangeMessage();

        if (defaultPresetWanted.exchange (false))
            loadDefaultPresetIfUnset();

        for (int steps = pendingSteps.exchange (0); steps != 0; steps += steps > 0 ? -1 : 1)
        {
            if (steps > 0)
                plugin.nextPreset();
            else
                plugin.prevPreset();
        }

        for (;;)
        {
            int index = -1;
            {
                const auto scope = fifo.read (1);
                if (scope.blockSize1 == 0)
                    break;
                index = indices[(size_t) scope.startIndex1];
            }
            plugin.recordGesture (index);
        }
    }

    void loadDefaultPresetIfUnset()
    {
        if (plugin.presetLoadAsked.load())
            return;

        // The load-save worker replaces the trees under this lock; while it runs a load is under
        // way anyway, and the audio thread asks again after it. The lock is let go before the
        // load, which waits for the worker.
        bool hasPreset = false;
        {
            const juce::ScopedTryLock tl (plugin.stateLock);
            if (! tl.isLocked())
                return;
            hasPreset = plugin.getCurrentPresetName().isNotEmpty();
        }

        if (hasPreset)
            plugin.presetLoadAsked = true;   // the default is never wanted over a preset
        else
            plugin.loadPreset (plugin.defaultPresetName, false);
    }

    static constexpr int capacity = 32;

    InternalPlugin& plugin;
    std::atomic<int> pendingSteps { 0 };
    std::atomic<bool> defaultPresetWanted { false }, modsChangedWanted { false };
    juce::SpinLock writeLock;
    juce::AbstractFifo fifo { capacity };
    std::array<int, capacity> indices {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioThreadRequests)
};
