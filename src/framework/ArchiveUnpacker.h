#pragma once

#include <juce_core/juce_core.h>

/** Unpacks the ".zip" content packs dropped into a folder, each exactly once.
    Entries that would land outside the folder, link entries, and entries that
    would replace a protected file or anything inside a protected folder are
    skipped. Each archive is renamed afterwards (name + ".unpacked"), so it is
    not unpacked again at the next start. */
class ArchiveUnpacker
{
public:
    /** Unpacks every "*.zip" file directly in folder (extension compared case-sensitively);
        returns how many entries were written. */
    static int unpackAll (const juce::File& folder, const juce::Array<juce::File>& protectedFiles);

    /** Unpacks one archive into folder with the same rules; returns how many entries were written.
        When `refused` is given, it receives how many entries were skipped or failed. */
    static int unpack (const juce::File& archive, const juce::File& folder, const juce::Array<juce::File>& protectedFiles,
                       int* refused = nullptr);

    /** The suffix an archive gets once it has been unpacked. */
    static constexpr const char* doneSuffix = ".unpacked";

private:
    static bool isProtected (const juce::File& target, const juce::Array<juce::File>& protectedFiles);
};
