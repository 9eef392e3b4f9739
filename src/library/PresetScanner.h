#pragma once

#include "framework/InternalPlugin.h"

/** The administrators' content commands for one plug-in, run on the "TW Content RESCANNER"
    thread: refresh the current preset, refresh all presets (from the desktop refresh list, else
    the whole preset list), load every preset of the current pack, export the current preset, and
    export every pack with one zip archive per pack folder.

    The owner's tree-changing operations (loads, saves, sorting and setting metadata) are posted
    to the message thread and waited for; web requests stay on this thread. Every wait looks at
    the exit flag, so a stop (signal, then wait) ends a run within one poll; no lock is held
    across a wait, and progress texts are posted through the one message function.

    Made by the editor frame's administrator menu; the owner stops it before going. */
class InternalPlugin::Preset_Scanner : public juce::Thread
{
public:
    enum Command
    {
        refreshCurrentCommand = 0,
        refreshAllCommand = 1,
        downloadPackCommand = 2,
        exportCurrentCommand = 3,
        exportAllCommand = 4
    };

    /** Makes the idle scanner of one object and empties the desktop's "broken clip list.txt".
        Message thread. */
    explicit Preset_Scanner (InternalPlugin& owner);
    /** Signals the thread and waits for it (up to 10000 ms). */
    ~Preset_Scanner() override;

    /** Runs the command `mode` once. */
    void run() override;

    /** Has the owner load the named preset and returns once the owner has been quiet for 25
        polls (24 after the last busy one), or after 31 polls when no load began. True when the
        named preset is then the current one. Scanner's thread. */
    bool loadSync (const juce::String& presetName);
    /** Saves the owner's current preset and, with upload, uploads its assets and the preset
        file. Scanner's thread. */
    void saveSync (bool upload);
    /** Copies one pack preset, with its audio asset, into the export folder at its path
        relative to appDir. Presets of no pack, outside appDir or exported before are skipped.
        Scanner's thread. */
    void exportPreset (const juce::String& name);

    /** Orders preset entries by their "product_version" text, code point by code point. */
    struct MyVersionSorter
    {
        static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
    };

    /** The names of a refresh list: commas separate, double quotes group; each name trimmed and
        freed of quote characters; empty names stay. Pure. */
    static juce::StringArray parseRefreshList (const juce::String& text);
    /** The administrator's refresh list: the desktop's "broken_to_scan.txt". */
    static juce::File getRefreshListFile();
    /** The pack installers folder on the desktop: "pack_installers" followed by U+2069. */
    static juce::File getExportFolder();

    /** The command the next run executes (Command); set only while the thread is stopped. */
    std::atomic<int> mode { refreshCurrentCommand };
    /** The scanner's own web client (only command 2's pack request uses it). */
    API_Adaptor api;
    /** The desktop report of broken clips, emptied when the scanner is made. */
    juce::File reportFile;
    /** Where the export commands write. */
    juce::File exportFolder;
    /** The command the frame menu asked for last; it starts once the running one has ended.
        Message thread. */
    int requestedJob = -1;
    /** Set while loadSync waits for a preset to load. */
    std::atomic<bool> busy { false };
    /** The poll interval of loadSync in ms; the waits between command 2's steps are 30 ms. */
    int pollIntervalMs = 100;

private:
    void refreshAll();
    void refreshFromList (const juce::File& list);
    void refreshTree();
    void downloadPack();
    void exportAllPacks();
    /** Zips every pack folder of the product folder into product folder / pack + ".zip". */
    void writeArchives (const juce::File& productFolder);
    /** The owner's presets/get_pack/ answer for the current pack; names of its presets. */
    juce::StringArray requestPackPresets();
    /** Waits while the owner loads or saves, 30 ms per check; false when asked to stop. */
    bool waitWhileOwnerBusy();
    /** Waits until the asset download into local has ended; false when asked to stop. */
    bool waitForDownload (const juce::File& local);
    /** The product folder of the export: exportFolder / the owner's name with "_" for blanks. */
    juce::File getProductFolder();

    /** Runs fn with the owner on the message thread and waits for it; false when the owner has
        gone or the scanner was asked to stop first (fn then does not run). */
    bool onOwner (std::function<void (InternalPlugin&)> fn);

    juce::WeakReference<InternalPlugin> plugin;
    /** The owner, which outlives every run: it stops the thread before going. */
    InternalPlugin& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset_Scanner)
};
