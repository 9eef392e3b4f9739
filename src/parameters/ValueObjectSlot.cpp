#include "parameters/ValueObjectSlot.h"

namespace
{
/** Keeps replaced value objects alive until no audio callback can still be using them. */
class ValueObjectReleasePool : private juce::Timer,
                               public juce::DeletedAtShutdown
{
public:
    ~ValueObjectReleasePool() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void park (ParameterValueObject::Ptr object)
    {
        {
            const juce::ScopedLock sl (lock);
            parked.add ({ std::move (object), juce::Time::getMillisecondCounter() });
        }

        if (! isTimerRunning())
            startTimer (250);
    }

    // A host may close every instance, which shuts the shared objects down, and open new ones
    // in the same process: the pool comes back with them.
    JUCE_DECLARE_SINGLETON (ValueObjectReleasePool, false)

private:
    struct Parked
    {
        ParameterValueObject::Ptr object;
        juce::uint32 sinceMs;
    };

    // Far longer than any audio block: a reader that loaded the old pointer has long finished.
    static constexpr juce::uint32 graceMs = 1000;

    void timerCallback() override
    {
        juce::Array<Parked> expired;
        const auto now = juce::Time::getMillisecondCounter();
        {
            const juce::ScopedLock sl (lock);
            for (int i = parked.size(); --i >= 0;)
                if (now - parked.getReference (i).sinceMs >= graceMs)
                {
                    expired.add (parked.getReference (i));
                    parked.remove (i);
                }

            if (parked.isEmpty())
                stopTimer();
        }
        // `expired` lets its references go here, on the message thread, outside the lock.
    }

    juce::CriticalSection lock;
    juce::Array<Parked> parked;
};

JUCE_IMPLEMENT_SINGLETON (ValueObjectReleasePool)

void releaseLater (ParameterValueObject::Ptr object)
{
    // Without a message loop (or once shut down) no audio callback runs either: release now.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || object == nullptr)
        return;

    if (auto* pool = ValueObjectReleasePool::getInstance())
        pool->park (std::move (object));
}
} // namespace

ValueObjectSlot::ValueObjectSlot (ParameterValueObject::Ptr initial)
    : owner (std::move (initial))
{
    jassert (owner != nullptr);
    current.store (owner.get(), std::memory_order_release);
}

ValueObjectSlot::~ValueObjectSlot() = default;

void ValueObjectSlot::reset (ParameterValueObject::Ptr replacement)
{
    jassert (replacement != nullptr);
    if (replacement == nullptr)
        return;

    ParameterValueObject::Ptr old;
    {
        const juce::ScopedLock sl (writeLock);
        if (replacement.get() == owner.get())
            return;

        old = owner;
        owner = std::move (replacement);
        current.store (owner.get(), std::memory_order_release);
    }

    releaseLater (std::move (old));
}
