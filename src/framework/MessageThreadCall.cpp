#include "framework/MessageThreadCall.h"

juce::var callOnMessageThread (juce::Thread& worker, std::function<juce::var()> fn)
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        return fn();

    // Shared with the posted call, which may run after the worker has given up waiting.
    struct Job
    {
        enum State
        {
            waiting,
            started,
            cancelled
        };
        std::atomic<int> state { waiting };
        juce::WaitableEvent done { true };
        juce::var result;
    };
    auto job = std::make_shared<Job>();

    if (! juce::MessageManager::callAsync ([job, fn] {
            int expected = Job::waiting;
            if (job->state.compare_exchange_strong (expected, Job::started))
                job->result = fn();
            job->done.signal();
        }))
        return {};

    while (! job->done.wait (20))
    {
        if (! worker.threadShouldExit())
            continue;
        int expected = Job::waiting;
        if (job->state.compare_exchange_strong (expected, Job::cancelled))
            return {};
        // Already running on the message thread, which therefore waits for nobody: it ends soon.
        job->done.wait (-1);
        break;
    }
    return job->result;
}
