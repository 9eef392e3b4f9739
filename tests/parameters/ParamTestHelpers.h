#pragma once

#include "parameters/ParameterReferencer.h"
#include "TestHelpers.h"

#include <vector>

namespace param_test
{
/** The least processor that registers parameters, so that they talk to "the host". */
class HostProcessor : public juce::AudioProcessor
{
public:
    HostProcessor() : AudioProcessor (BusesProperties()) {}

    /** Registers the parameter; the processor then owns it. */
    MidiParam* registerParam (MidiParam* p)
    {
        addParameter (p);
        return p;
    }

    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** Records what a host hears: values and gesture begins/ends with their times. */
struct HostRecorder : juce::AudioProcessorListener
{
    struct Event
    {
        char kind; // 'v' value, 'b' begin, 'e' end
        float value;
        juce::uint32 ms;
    };
    std::vector<Event> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float v) override
    {
        events.push_back ({ 'v', v, juce::Time::getMillisecondCounter() });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override
    {
        events.push_back ({ 'b', 0.0f, juce::Time::getMillisecondCounter() });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override
    {
        events.push_back ({ 'e', 0.0f, juce::Time::getMillisecondCounter() });
    }

    int count (char kind) const
    {
        int n = 0;
        for (auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    const Event* last (char kind) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }
};

/** Counts change messages of a broadcaster once they are delivered. */
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

inline void drainMessages (int ms = 30)
{
    testing_helpers::runMessageLoopFor (ms);
}
} // namespace param_test
