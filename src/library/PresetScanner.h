#pragma once

#include "framework/InternalPlugin.h"

/** The administrators' rescan of an object's content; made only from the editor
    frame's administrator menu. Its owner stops it with a 10 s limit. */
class InternalPlugin::Preset_Scanner : public juce::Thread
{
public:
    /** Makes the idle scanner of one object. */
    explicit Preset_Scanner (InternalPlugin& owner);
    ~Preset_Scanner() override;

    void run() override;

private:
    juce::WeakReference<InternalPlugin> plugin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset_Scanner)
};
