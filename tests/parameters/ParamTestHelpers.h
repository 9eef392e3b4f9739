#pragma once

#include "parameters/ParameterReferencer.h"
#include "TestHelpers.h"

#include <optional>
#include <vector>

namespace param_test
{
/** The least processor that registers parameters, so that they talk to "the host". */
class HostProcessor : public testing_helpers::StubProcessor<juce::AudioProcessor>
{
public:
    HostProcessor() : StubProcessor (BusesProperties()) {}

    using AudioProcessor::processBlock;

    /** Registers the parameter; the processor then owns it. */
    MidiParam* registerParam (MidiParam* p)
    {
        addParameter (p);
        return p;
    }

    const juce::String getName() const override { return "host"; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

/** Records what a host hears: values and gesture begins/ends with their times. Hosts call it
    from the audio thread too, so it locks and records into reserved storage. */
struct HostRecorder : juce::AudioProcessorListener
{
    struct Event
    {
        char kind; // 'v' value, 'b' begin, 'e' end
        float value;
        juce::uint32 ms;
        bool onMessageThread;
    };

    HostRecorder() { events.reserve (100000); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float v) override { record ('v', v); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { record ('b', 0.0f); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { record ('e', 0.0f); }

    int count (char kind) const
    {
        const juce::ScopedLock sl (lock);
        int n = 0;
        for (auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    /** Events of a kind that reached the host from a thread other than the message thread. */
    int countOffMessageThread (char kind) const
    {
        const juce::ScopedLock sl (lock);
        int n = 0;
        for (auto& e : events)
            n += (e.kind == kind && ! e.onMessageThread) ? 1 : 0;
        return n;
    }

    std::optional<Event> last (char kind) const
    {
        const juce::ScopedLock sl (lock);
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == kind)
                return *it;
        return std::nullopt;
    }

private:
    void record (char kind, float v)
    {
        const juce::ScopedLock sl (lock);
        if (events.size() < events.capacity())
            events.push_back ({ kind, v, juce::Time::getMillisecondCounter(), juce::MessageManager::existsAndIsCurrentThread() });
    }

    juce::CriticalSection lock;
    std::vector<Event> events;
};

/** A processor with a host recorder listening and one registered parameter. */
struct HostedParam
{
    explicit HostedParam (const juce::String& name, juce::NormalisableRange<float> range = { 0.0f, 1.0f })
    {
        host.addListener (&recorder);
        param = host.registerParam (new MidiParam (name, range));
    }
    ~HostedParam() { host.removeListener (&recorder); }

    HostProcessor host;
    HostRecorder recorder;
    MidiParam* param = nullptr;
};

/** Counts change messages of a broadcaster once they are delivered. */
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

/** Runs the message loop for a fixed time; only for checking that something did NOT happen. */
inline void drainMessages (int ms = 30)
{
    testing_helpers::runMessageLoopFor (ms);
}
} // namespace param_test
