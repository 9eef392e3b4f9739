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

    /** Which job run() does: 0 refresh the current preset, 1 refresh all presets, 2 download
        the current pack's presets, 3 export the current preset, 4 export all packs; above 4
        nothing. Set only while the thread is stopped. */
    std::atomic<int> scanMode { 0 };
    /** The scanner's own web client. */
    API_Adaptor apiAdaptor;
    /** The desktop report of broken clips, emptied when the scanner is made. */
    juce::File reportFile;
    /** Where the export jobs write their archives. */
    juce::File exportFolder;
    /** The job's working text. */
    juce::String workingText;
    /** The job the frame menu asked for last; it starts once the running one has ended. Message thread. */
    int requestedJob = -1;
    /** Set while a job waits for a preset to load. */
    std::atomic<bool> busy { false };

private:
    juce::WeakReference<InternalPlugin> plugin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset_Scanner)
};
