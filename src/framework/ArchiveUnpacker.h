#pragma once

#include <juce_core/juce_core.h>

/** Unpacks ".zip" content packs into one folder: the downloaded packs the library installs and
    the archives dropped into the application folder, which are unpacked once at start-up.

    juce::ZipFile reads the archive, but the entries are written here: juce 7's own extraction
    deletes an existing target before it looks for a linked folder on the way, so a pack could
    remove a file outside the folder. Here an entry is refused when any existing part of its
    target path is a link, when it is a link entry, an absolute or ".." path, or aims at a
    protected file or folder, at a user's own preset folder ("User") or at another folder of the
    user's own (recorded takes, set-aside presets). Each entry is written
    to a hidden file beside its target and renamed over the target only once it has exactly its
    declared size and checksum; nothing is ever deleted first. An archive whose declared sizes
    exceed the free space (less a margin) is refused before anything is written. */
class ArchiveUnpacker
{
public:
    /** What one or more archives did. */
    struct Report
    {
        int written = 0;              ///< entries now in place (folders included)
        int refused = 0;              ///< entries skipped by the path rules, those below counted too
        int refusedUserEntries = 0;   ///< entries that aimed at a user's own preset folder or other folder
        bool failed = false;          ///< unreadable, empty or too big, or an entry failed its check
        juce::int64 bytesWritten = 0; ///< bytes written to disk, partly written entries included

        /** True when everything in the archives was installed. */
        bool succeeded() const noexcept { return ! failed && refused == 0; }
        Report& operator+= (const Report& other) noexcept;
    };

    /** Unpacks into folder. Nothing may replace the protected files or anything inside the
        protected folders, nor anything in userPresetRoot / any product / "User" or inside
        usersOwnFolders. */
    ArchiveUnpacker (juce::File folder, juce::Array<juce::File> protectedFiles, juce::File userPresetRoot = {},
                     juce::Array<juce::File> usersOwnFolders = {});

    /** Unpacks into the application folder, keeping its settings, library index, plug-in list,
        the user's own presets, the set-aside presets and the takes recorded under the account
        userId (and while signed out) out of reach. */
    static ArchiveUnpacker forApplicationFolder (int userId);

    /** Unpacks one archive. Any thread; the archive is left where it is. */
    Report unpack (const juce::File& archive) const;

    /** Unpacks every "*.zip" file directly in the folder (extension compared case-sensitively),
        then renames each to its name + doneSuffix whatever happened, so it is not unpacked at
        the next start. Any thread. */
    Report unpackAll() const;

    /** The suffix an archive gets once it has been unpacked. */
    static constexpr const char* doneSuffix = ".unpacked";
    /** What must stay free on the volume after an archive's declared sizes. */
    static constexpr juce::int64 freeSpaceMargin = (juce::int64) 64 * 1024 * 1024;
    /** The name of the users' own preset folder inside each product's preset folder. */
    static constexpr const char* userFolderName = "User";

    /** The archive limit: the bytes a file may take at target, the volume's free space less
        freeSpaceMargin (never below 0). What is larger could not be unpacked there either. Any thread. */
    static juce::int64 roomFor (const juce::File& target);

    /** Test-only: the free space every unpacker sees from now on; a negative value goes back to
        the volume's real free space. Any thread. */
    static void setFreeSpaceForTests (juce::int64 bytes) noexcept;

private:
    enum class Verdict { write, refuse, refuseUser };

    juce::File targetFor (const juce::String& entryName) const;
    Verdict judge (const juce::File& target, bool isLinkEntry) const;
    bool hasLinkOnTheWay (const juce::File& target) const;
    bool isProtected (const juce::File& target) const;
    bool isUsersOwn (const juce::File& target) const;

    juce::File folder;
    juce::Array<juce::File> protectedFiles;
    juce::File userPresetRoot;
    juce::Array<juce::File> usersOwnFolders;
};
