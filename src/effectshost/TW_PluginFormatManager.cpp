/*
 * Fills a format manager and later searches it for the format that fits a plug-in description. The
 * format's name is compared first, then the format itself judges the file or identifier; when
 * nothing fits, noFormatReason supplies the text for the user.
 */
#include "effectshost/TW_PluginFormatManager.h"

void TW_PluginFormatManager::addFormatsTo (juce::AudioPluginFormatManager& manager)
{
    // The manager takes ownership of each format, and the order of adding is the order in which
    // findFormatFor tries them.
    manager.addFormat (new juce::VST3PluginFormat());
#if JUCE_PLUGINHOST_LV2
    manager.addFormat (new juce::LV2PluginFormat());
#endif
#if JUCE_MAC && JUCE_PLUGINHOST_AU
    manager.addFormat (new juce::AudioUnitPluginFormat());
#endif
}

juce::String TW_PluginFormatManager::noFormatReason (const juce::AudioPluginFormatManager& manager,
                                                    const juce::PluginDescription& description)
{
    // Only a path is checked: identifiers of other kinds (LV2 URIs) name no file.
    const auto& where = description.fileOrIdentifier;
    // A missing file is blamed only if its format is registered; otherwise the general text is
    // returned. The test accepts folders too, as a VST3 can be a bundle directory.
    if (juce::File::isAbsolutePath (where) && ! juce::File (where).exists())
        for (auto* format : manager.getFormats())
            if (format->getName() == description.pluginFormatName)
                return "The plug-in file \"" + where + "\" is missing: it was moved or deleted after the last scan.";
    return noFormatError;
}

juce::AudioPluginFormat* TW_PluginFormatManager::findFormatFor (const juce::AudioPluginFormatManager& manager,
                                                                const juce::PluginDescription& description)
{
    for (auto* format : manager.getFormats())
        if (format->getName() == description.pluginFormatName && format->fileMightContainThisPluginType (description.fileOrIdentifier))
            return format;
    return nullptr;
}
