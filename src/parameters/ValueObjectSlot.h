#pragma once

#include "parameters/ParameterValueObject.h"

/** A parameter's reference to its value object, re-pointable while the audio thread reads it.

    Readers load the raw pointer without locks and may use it for the rest of their callback.
    Re-pointing happens on the message or load-save thread: the new object is published
    atomically and the old reference is parked in a release pool that lets it go on the
    message thread once it has been unused for a while, so no reader is left holding a
    deleted object and no audio thread ever frees one.
*/
class ValueObjectSlot
{
public:
    /** Holds the object (never null). */
    explicit ValueObjectSlot (ParameterValueObject::Ptr initial);
    ~ValueObjectSlot();

    /** The current value object; any thread. */
    ParameterValueObject* get() const noexcept { return current.load (std::memory_order_acquire); }
    /** The current value object; any thread. */
    ParameterValueObject* operator->() const noexcept { return get(); }
    /** The current value object; any thread. */
    ParameterValueObject& operator*() const noexcept { return *get(); }
    /** The current value object; any thread. */
    operator ParameterValueObject*() const noexcept { return get(); }

    /** Points at another object (not null); the old one is released later on the message thread.
        Message or load-save thread only. */
    void reset (ParameterValueObject::Ptr replacement);

private:
    std::atomic<ParameterValueObject*> current { nullptr };
    ParameterValueObject::Ptr owner;
    juce::CriticalSection writeLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueObjectSlot)
};
