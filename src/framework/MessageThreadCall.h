#pragma once

#include <juce_events/juce_events.h>
#include <functional>

/** Runs fn on the message thread on behalf of a worker thread and waits for its result, checking
    the worker's exit flag while it waits. When the worker is asked to stop before fn has begun,
    fn never runs and the result is void; once begun it is waited for (it runs on the message
    thread, which is then not waiting for the worker). Called on the message thread itself, fn
    runs at once. Never holds a lock while waiting. Any thread but the audio one. */
juce::var callOnMessageThread (juce::Thread& worker, std::function<juce::var()> fn);
