#include "online/DownloadPaths.h"
#include "framework/globals.h"
#include "online/API_Adaptor.h"

namespace
{
/** One path component from outside: made legal, and never a step out of its folder. */
juce::String legalComponent (const juce::String& part)
{
    const auto legal = juce::File::createLegalFileName (part);
    return legal == "." || legal == ".." ? juce::String() : legal;
}

juce::String parameter (const juce::URL& address, const char* name)
{
    const int at = address.getParameterNames().indexOf (name);
    return at >= 0 ? address.getParameterValues()[at] : juce::String();
}

juce::File presetTarget (const juce::URL& address)
{
    const auto product = parameter (address, "product_name");
    const auto preset = parameter (address, "preset_name");
    const auto productFolder = legalComponent (product);
    if (product.isNotEmpty() && productFolder.isEmpty())
        return {};

    const auto file = presetDir.getChildFile (productFolder).getChildFile (juce::File::createLegalFileName (preset + ".fx"));
    return file.isAChildOf (presetDir) ? file : juce::File();
}

/** A preview's full-quality sibling in the first extension found, else the preview itself. */
juce::File fullQualityOrPreview (const juce::File& preview)
{
    const auto base = preview.getFileNameWithoutExtension().dropLastCharacters (2);
    for (const auto& ext : audio_exts)
        if (const auto full = preview.getSiblingFile (base + ext); full.existsAsFile())
            return full;
    return preview;
}
}   // namespace

juce::String cleanFilePath (juce::String path)
{
    if (! path.containsChar ('\\'))
        return path;

    path = path.replaceCharacter ('\\', '/');
    if (path.startsWith ("C:"))
        path = path.replace ("C:/", "/");
    return path;
}

juce::File downloadFileAtSubPath (const juce::String& subPath)
{
    // Joined step by step as a relative path: nothing from a server leaves the downloads folder.
    // An escaped backslash is a separator too, as it would be on the systems that wrote it.
    auto file = downloadDirectory;
    for (const auto& part : juce::StringArray::fromTokens (subPath, "/\\", {}))
    {
        if (part == "..")
            return {};
        if (part.isNotEmpty() && part != ".")
            file = file.getChildFile (part);
    }
    return file.isAChildOf (downloadDirectory) ? file : juce::File();
}

juce::File getLocalFileForDownload (const juce::URL& address)
{
    if (address.toString (false) == API_Adaptor::getRootAddress() + "presets/download_preset/")
        return presetTarget (address);

    auto subPath = juce::URL::removeEscapeChars (cleanFilePath (address.getSubPath (false)));
    subPath = subPath.replace ("/5462/", "/1/");

    const auto file = downloadFileAtSubPath (subPath);
    if (file == juce::File())
        return {};

    return file.getFullPathName().endsWith ("_p.mp3") ? fullQualityOrPreview (file) : file;
}
