#pragma once

#include "framework/InternalPlugin.h"

/** The worker that loads and applies an InternalPlugin's state and settings off the
    audio and message threads. Job 0 reads the settings file; job 2 applies state. */
class InternalPlugin::PlugLoadSave : public juce::Thread
{
public:
    enum Job
    {
        loadSettingsJob = 0,
        applyStateJob = 2
    };

    /** Makes the idle worker of one object. */
    explicit PlugLoadSave (InternalPlugin& owner);
    ~PlugLoadSave() override;

    /** Starts one job; a running job is asked to stop first (bounded wait). */
    void startJob (int job);
    /** The job the worker runs or ran last. */
    int getJob() const noexcept { return job.load(); }

    void run() override;

private:
    InternalPlugin& plugin;
    std::atomic<int> job { loadSettingsJob };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlugLoadSave)
};
