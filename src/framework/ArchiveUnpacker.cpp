#include "framework/ArchiveUnpacker.h"

int ArchiveUnpacker::unpackAll (const juce::File& folder, const juce::Array<juce::File>& protectedFiles)
{
    int written = 0;
    juce::Array<juce::File> archives;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.zip", juce::File::findFiles))
        if (entry.getFile().getFileExtension() == ".zip" && entry.getFile().existsAsFile())
            archives.add (entry.getFile());

    for (const auto& archive : archives)
    {
        written += unpack (archive, folder, protectedFiles);

        // Renamed whatever happened inside: a damaged pack is not retried at every start.
        const auto done = archive.getSiblingFile (archive.getFileName() + doneSuffix);
        done.deleteFile();
        archive.moveFileTo (done);
    }
    return written;
}

int ArchiveUnpacker::unpack (const juce::File& archive, const juce::File& folder, const juce::Array<juce::File>& protectedFiles,
                             int* refused)
{
    juce::ZipFile zip (archive);
    int written = 0;
    int skipped = 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto path = entry == nullptr ? juce::String() : entry->filename.replaceCharacter ('\\', '/');
        const auto target = folder.getChildFile (path);
        const bool allowed = entry != nullptr && ! entry->isSymbolicLink && path.isNotEmpty() && ! path.startsWithChar ('/')
                          && target.isAChildOf (folder) && ! isProtected (target, protectedFiles);

        if (allowed && zip.uncompressEntry (i, folder, juce::ZipFile::OverwriteFiles::yes, juce::ZipFile::FollowSymlinks::no).wasOk())
            ++written;
        else
            ++skipped;
    }
    if (refused != nullptr)
        *refused = skipped;
    return written;
}

bool ArchiveUnpacker::isProtected (const juce::File& target, const juce::Array<juce::File>& protectedFiles)
{
    for (const auto& p : protectedFiles)
        if (target == p || target.isAChildOf (p))
            return true;
    return false;
}
