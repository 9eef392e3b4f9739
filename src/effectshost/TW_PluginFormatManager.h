#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in formats the effect slots host: VST3, then LV2 (Audio Unit on macOS only).
    JUCE's LV2 format reads every installed bundle when it is made, so the process keeps one
    format manager, the shared state's; this fills it and finds formats in it. */
struct TW_PluginFormatManager
{
    /** Registers the formats in order; the LV2 one scans the installed bundles here. */
    static void addFormatsTo (juce::AudioPluginFormatManager& manager);

    /** The first format of the description's format name that may hold the plug-in, or null. */
    static juce::AudioPluginFormat* findFormatFor (const juce::AudioPluginFormatManager& manager,
                                                   const juce::PluginDescription& description);

    /** The error text when no registered format can hold the plug-in. */
    static constexpr const char* noFormatError = "No compatible plug-in format exists for this plug-in";

    /** Why findFormatFor found nothing: a registered format of the description's name whose
        file has gone since the scan is named with that file; otherwise noFormatError. */
    static juce::String noFormatReason (const juce::AudioPluginFormatManager& manager,
                                        const juce::PluginDescription& description);
};
