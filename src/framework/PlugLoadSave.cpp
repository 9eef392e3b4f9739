/*
 * Runs one load, apply or save job at a time on a worker thread. startJob first tries to stop the
 * running job, then either launches the new one or leaves it in a single queue slot that a timer
 * polls until the thread has ended. launch fills in the job fields only while no thread runs, and
 * run copies them under requestLock before it takes the plug-in's stateLock. When the message
 * thread itself waits for a job, it marks that wait so the job can tell.
 */
#include "framework/PlugLoadSave.h"

namespace
{
constexpr int stateStopMs = 3000;
constexpr int settingsStopMs = 1000;
constexpr int destructorWaitMs = 10000;
constexpr int queueRetryMs = 20;
} // namespace

InternalPlugin::PlugLoadSave::PlugLoadSave (InternalPlugin& owner)
    : juce::Thread ("Plug Load-Save Thread"), plugin (owner)
{
}

InternalPlugin::PlugLoadSave::~PlugLoadSave()
{
    // The timer goes first and the queue is emptied next, so no waiting request can start a job
    // during the wait below.
    stopTimer();
    {
        const juce::ScopedLock sl (requestLock);
        hasQueued = false;
    }
    if (! stopJob (destructorWaitMs))
        stopThread (0);   // last resort: the owner is going away
    tree = {};
}

bool InternalPlugin::PlugLoadSave::isBusy() const noexcept
{
    const int j = job.load();
    // job keeps its last value after a run ends, so the thread must be checked as well.
    return isThreadRunning() && (j == loadSettingsJob || j == applyStateJob);
}

bool InternalPlugin::PlugLoadSave::stopJob (int timeoutMs)
{
    if (! isThreadRunning())
        return true;
    // The worker cannot wait for its own end, so it gets false at once and no exit signal.
    if (juce::Thread::getCurrentThread() == this)
        return false;

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        signalThreadShouldExit();
        return waitForThreadToExit (timeoutMs);
    }
    // Marked before the signal and until the wait returns, so a job reacting to the signal already
    // finds isWaiting() true.
    const MessageThreadWait waiting;
    signalThreadShouldExit();
    return waitForThreadToExit (timeoutMs);
}

InternalPlugin::PlugLoadSave::MessageThreadWait::MessageThreadWait()
{
    const juce::ScopedLock sl (guard());
    ++waits();
}

InternalPlugin::PlugLoadSave::MessageThreadWait::~MessageThreadWait()
{
    // Waits for an unlisting that counted on this wait before the message thread goes on.
    const juce::ScopedLock sl (guard());
    --waits();
}

juce::CriticalSection& InternalPlugin::PlugLoadSave::MessageThreadWait::guard() noexcept
{
    static juce::CriticalSection lock;
    return lock;
}

bool InternalPlugin::PlugLoadSave::MessageThreadWait::isWaiting() noexcept
{
    return waits() > 0;
}

int& InternalPlugin::PlugLoadSave::MessageThreadWait::waits() noexcept
{
    static int count = 0;
    return count;
}

void InternalPlugin::PlugLoadSave::startJob (int newJob, juce::ValueTree jobTree, StateOrigin jobOrigin)
{
    // From the worker itself this does not wait: its request runs after the current job.
    if (newJob != savePresetJob)
        stopJob (newJob == loadSettingsJob ? settingsStopMs : stateStopMs);

    if (isThreadRunning())
    {
        {
            // There is one slot: a newer request replaces one still waiting, and only the last of
            // them runs.
            const juce::ScopedLock sl (requestLock);
            hasQueued = true;
            queuedJob = newJob;
            queuedTree = jobTree;
            queuedOrigin = jobOrigin;
        }
        startTimer (queueRetryMs);
        return;
    }

    launch (newJob, jobTree, jobOrigin);
}

void InternalPlugin::PlugLoadSave::launch (int newJob, juce::ValueTree jobTree, StateOrigin jobOrigin)
{
    {
        const juce::ScopedLock sl (requestLock);
        // Starting any job drops a request still in the slot; the timer then finds nothing queued
        // and stops itself.
        hasQueued = false;
        queuedTree = {};
        job = newJob;
        tree = jobTree;
        origin = jobOrigin;
    }
    // Both this and the permission below are set before the thread starts, so the job sees them
    // from its first step. run() takes them back at its end.
    if (newJob == applyStateJob)
        plugin.loadingFadeState.openGate();
    if (newJob == loadSettingsJob || newJob == applyStateJob)
        plugin.setLoadJobMayRun (true);
    startThread();
}

void InternalPlugin::PlugLoadSave::timerCallback()
{
    // The job is still going; the timer keeps ticking and looks again 20 ms later.
    if (isThreadRunning())
        return;

    int next = -1;
    juce::ValueTree nextTree;
    auto nextOrigin = StateOrigin::preset;
    {
        const juce::ScopedLock sl (requestLock);
        if (! hasQueued)
        {
            stopTimer();
            return;
        }
        next = queuedJob;
        nextTree = queuedTree;
        nextOrigin = queuedOrigin;
    }
    stopTimer();
    launch (next, nextTree, nextOrigin);
}

void InternalPlugin::PlugLoadSave::run()
{
    juce::ValueTree jobTree;
    auto jobOrigin = StateOrigin::preset;
    {
        // Released before stateLock is taken, so a caller queuing a request is not held up for the
        // length of a job.
        const juce::ScopedLock sl (requestLock);
        jobTree = tree;
        jobOrigin = origin;
    }

    const juce::ScopedLock sl (plugin.stateLock);
    switch (job.load())
    {
        case loadSettingsJob:
            plugin.loadSettings();
            if (! threadShouldExit())
                plugin.sendChangeMessage();
            break;

        case applyStateJob:
            plugin.applyState (jobTree, jobOrigin, *this);
            break;

        case savePresetJob:
            plugin.saveCurrentPreset();
            break;

        default:
            break;
    }
    // Every case breaks instead of returning, so a job that was cut short also gets here.
    plugin.loadingFadeState.closeGate();
    plugin.setLoadJobMayRun (false);
}
