#pragma once

#include "framework/InternalPlugin.h"

/** The worker that loads an InternalPlugin's settings (job 0), applies its state (job 2) and
    saves its current preset (job 3) off the audio and message threads, one job per run.

    It is stopped only by signalling and waiting, never killed: a job checks threadShouldExit()
    between steps and leaves at the next check. A request that finds the previous job still
    running after its wait is queued and started from the message thread once that job has
    ended, so a job's code and tree are never replaced under it. */
class InternalPlugin::PlugLoadSave : public juce::Thread,
                                     private juce::Timer
{
public:
    enum Job
    {
        loadSettingsJob = 0,
        applyStateJob = 2,
        savePresetJob = 3
    };

    /** Makes the idle worker of one object. */
    explicit PlugLoadSave (InternalPlugin& owner);
    /** Signals a running job and waits for it (up to 10 s; killed only past that). */
    ~PlugLoadSave() override;

    /** Stops a running job (3000 ms for job 2, 1000 ms for job 0), then runs this one with the tree
        and where it comes from. A save never stops a running job: it waits its turn behind it. */
    void startJob (int newJob, juce::ValueTree jobTree = {}, StateOrigin origin = StateOrigin::preset);
    /** Asks a running job to stop and waits for it at most timeoutMs; true once no job runs. */
    bool stopJob (int timeoutMs);
    /** True while a settings or state job runs, its fade wait included. */
    bool isBusy() const noexcept;
    /** True while job 2 runs. */
    bool isApplyingState() const noexcept { return isThreadRunning() && job.load() == applyStateJob; }
    /** True while job 3 runs. */
    bool isSavingPreset() const noexcept { return isThreadRunning() && job.load() == savePresetJob; }

    void run() override;

    /** Marks the message thread's wait for a job to stop, for the whole process. While it
        waits it delivers nothing, and a job that must unlist something cannot get its lock from
        it: such a job unlists under guard() instead, which the wait takes before it ends. */
    class MessageThreadWait
    {
    public:
        MessageThreadWait();
        ~MessageThreadWait();
        /** Held by an unlisting job; taken by a wait on its way in and out. */
        static juce::CriticalSection& guard() noexcept;
        /** True while the message thread waits for a job. Call with guard() held. */
        static bool isWaiting() noexcept;

    private:
        static int& waits() noexcept;
        JUCE_DECLARE_NON_COPYABLE (MessageThreadWait)
    };

private:
    void timerCallback() override;
    void launch (int newJob, juce::ValueTree jobTree, StateOrigin origin);

    InternalPlugin& plugin;
    std::atomic<int> job { -1 };
    juce::CriticalSection requestLock;   // guards tree, origin and the queued request; never held while waiting
    juce::ValueTree tree;
    StateOrigin origin = StateOrigin::preset;
    bool hasQueued = false;
    int queuedJob = -1;
    juce::ValueTree queuedTree;
    StateOrigin queuedOrigin = StateOrigin::preset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlugLoadSave)
};
