#pragma once

#include "parameters/ParameterReferencer.h"
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

/** Tells a control, on the message thread, that its parameter's value changed, whichever
    thread the change came from. A parameter may go before its control does: the link lets
    go of it only while it still exists. Message thread. */
class ParameterChangeLink : private juce::AudioProcessorParameter::Listener,
                            private juce::AsyncUpdater
{
public:
    ParameterChangeLink (MidiParam& parameter, std::function<void()> onChange);
    ~ParameterChangeLink() override;

private:
    void parameterValueChanged (int, float) override { triggerAsyncUpdate(); }
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override { onChange(); }

    juce::WeakReference<MidiParam> param;
    std::function<void()> onChange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterChangeLink)
};
