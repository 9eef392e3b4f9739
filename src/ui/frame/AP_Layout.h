#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "ui/style/TW_Slider.h"

class InternalPlugin;

/** The editor frame's header: the processor's own controls around its component,
    with one control bound to each of the processor's two placeholder parameters.
    Preset bar, menus and notifications grow here later. */
class AP_Layout : public juce::Component
{
public:
    /** Wraps the processor's component; takes ownership of it. */
    AP_Layout (juce::Component* content, InternalPlugin* processor);
    ~AP_Layout() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The plug-in this frame belongs to; may be null. */
    InternalPlugin* getPlugin() const noexcept { return plugin; }

    /** Height of the header strip above the processor's component. */
    static constexpr int headerHeight = 40;

private:
    InternalPlugin* plugin;
    std::unique_ptr<juce::Component> content;
    TW_Slider beatControl, switchControl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Layout)
};
