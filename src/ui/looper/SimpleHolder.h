#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A plain frame around one component that it owns, with a margin of 4 pixels on every side.
    Message thread only. */
class SimpleHolder : public juce::Component
{
public:
    /** Takes the content over, shows it and takes its size, keeping its own position. */
    explicit SimpleHolder (juce::Component* content);
    ~SimpleHolder() override;

    void resized() override;

    juce::Component* getContent() const noexcept { return content.get(); }

private:
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleHolder)
};
