/*
 * Builds zip archives in memory, rewrites single fields of their raw records where a case needs a
 * false size, a link or damaged data, and has ArchiveUnpacker unpack them. The first test goes
 * through the running application by two routes: for each case it lays out a user's folders
 * afresh, records the files beside the application folder, installs, then compares notices, files
 * and links. The other two call unpack directly on a temporary folder and check the counts it
 * reports. The cases share appDir, downloadDirectory and one static free space figure, so they
 * must run one after another, each clearing up before the next.
 */
#include "framework/ArchiveUnpacker.h"
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "ui/style/StyleSheet.h"
#include "../ui/style/PresentedNotices.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

namespace
{
using Bytes = juce::MemoryBlock;

// One entry to pack. The path goes into the archive as given, so it may be absolute or climb with
// "..".
struct Item
{
    juce::String path;
    juce::String text;
    // 9 deflates the text, 0 stores its bytes unchanged. The two kinds are read differently, so
    // the false size and damage cases come in both.
    int compression = 9;
};

Bytes zipOf (const std::vector<Item>& items)
{
    juce::ZipFile::Builder builder;
    // The builder takes ownership of each stream. The stream must keep its own copy of the bytes
    // (the true), because the temporary block is gone before writeToStream reads them.
    for (const auto& item : items)
        builder.addEntry (new juce::MemoryInputStream (Bytes (item.text.toRawUTF8(), item.text.getNumBytesAsUTF8()), true),
                          item.compression, item.path, juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

void putLittleEndian32 (juce::uint8* p, juce::uint32 value)
{
    // Lowest byte first, as zip records hold numbers: 1000 (0x3E8) is written as E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        p[i] = (juce::uint8) (value >> (8 * i));
}

/** Calls edit with the local and the central record of every entry named path. */
Bytes edited (Bytes zip, const juce::String& path, const std::function<void (juce::uint8* local, juce::uint8* central)>& edit)
{
    // Edits happen in place and never change the size, so the pointers handed to edit stay valid
    // and the offsets stored in the archive still hold.
    auto* d = static_cast<juce::uint8*> (zip.getData());
    const auto size = zip.getSize();
    const std::string name = path.toStdString();
    juce::uint8* local = nullptr;
    // 46 is the fixed part of a central record, the longer of the two kinds, so the header reads
    // and name comparisons below stay inside the block. The sum stands on the left because size
    // minus 46 would wrap round for a tiny archive.
    for (size_t i = 0; i + 46 + name.size() <= size; ++i)
    {
        const auto signature = juce::ByteOrder::littleEndianInt (d + i);
        // The length must match as well as the characters, or a path would also match longer names
        // that begin with it. Local records precede the central directory, so local is already set
        // when the central record turns up. A path that is not found leaves the archive unchanged,
        // without a failure.
        if (signature == 0x04034b50 && juce::ByteOrder::littleEndianShort (d + i + 26) == name.size() && std::memcmp (d + i + 30, name.data(), name.size()) == 0)
            local = d + i;
        if (signature == 0x02014b50 && juce::ByteOrder::littleEndianShort (d + i + 28) == name.size() && std::memcmp (d + i + 46, name.data(), name.size()) == 0)
        {
            edit (local, d + i);
            local = nullptr;
        }
    }
    return zip;
}

/** The entry says it holds declared bytes, whatever it really holds. */
Bytes declaring (Bytes zip, const juce::String& path, juce::uint32 declared)
{
    return edited (std::move (zip), path, [declared] (juce::uint8* local, juce::uint8* central) {
        // The uncompressed size stands at offset 22 of the local record and 24 of the central one.
        // Both get the same figure, so it does not matter which one a reader goes by. The
        // compressed size and the data stay true.
        putLittleEndian32 (local + 22, declared);
        putLittleEndian32 (central + 24, declared);
    });
}

/** The entry is marked a symbolic link (Unix mode 0120777). */
Bytes asLink (Bytes zip, const juce::String& path)
{
    // The Unix mode is the upper half of the central record's external attributes. A local record
    // has no such field, so it is left alone. The entry's text then serves as the link's target.
    return edited (std::move (zip), path, [] (juce::uint8*, juce::uint8* central) { putLittleEndian32 (central + 38, 0xA1FF0000u); });
}

/** One byte of the entry's stored data changed. */
Bytes withDamagedData (Bytes zip, const juce::String& path)
{
    return edited (std::move (zip), path, [] (juce::uint8* local, juce::uint8*) {
        // The data follows 30 fixed bytes, the name and the extra field, and its fourth byte is
        // changed: for a 24-character name without extra field that is byte 57 of the record. XOR
        // with a nonzero value cannot leave the byte as it was, so the stored checksum no longer
        // fits. The entry needs at least four bytes of data.
        local[30 + juce::ByteOrder::littleEndianShort (local + 26) + juce::ByteOrder::littleEndianShort (local + 28) + 3] ^= 0x5a;
    });
}

Bytes junk (size_t size)
{
    // A fixed seed, so a failure comes back with the same bytes.
    juce::Random random (55);
    Bytes bytes (size);
    random.fillBitsRandomly (bytes.getData(), size);
    return bytes;
}

/** Enough entries declaring 4 GiB each to pass the real free space of the volume. */
Bytes declaringMoreThanTheDiskHolds()
{
    // The division rounds down, so one more entry already passes the free space and the second
    // leaves a margin: 100 GiB free gives 25 + 2 = 27 entries, declaring about 108 GiB. The cap
    // keeps the number within zip's 16-bit entry count.
    const auto entries = (int) juce::jmin ((juce::int64) 60000, appDir.getParentDirectory().getBytesFreeOnVolume() / 0xFFFFFFFFLL + 2);
    // An honest little entry in front: if it is missing afterwards, the sizes were added up before
    // anything was written.
    std::vector<Item> items { { "Presets/Varnock/Dub/first.fx", "first" } };
    for (int i = 0; i < entries; ++i)
        items.push_back ({ "Presets/Varnock/Big/" + juce::String (i) + ".fx", "tiny" });
    auto zip = zipOf (items);
    for (int i = 0; i < entries; ++i)
        zip = declaring (std::move (zip), "Presets/Varnock/Big/" + juce::String (i) + ".fx", 0xFFFFFFFFu);
    return zip;
}

// 9 bytes 20000 times, 180000 in all: more than the 100000 bytes the free space case leaves above
// the margin.
const juce::String bigText = juce::String::repeatedString ("preset b ", 20000);

/** The user's folders around the application folder: a folder of their own linked into the
    presets, a link to a file elsewhere, an older pack preset and a preset of their own. */
struct World
{
    // A sibling of the application folder, so that "../Elsewhere/Hum.fx" taken from there would
    // land on a real file.
    const juce::File outside = appDir.getParentDirectory().getChildFile ("Elsewhere");

    World()
    {
        // A run that was broken off may have left folders behind, and old files would spoil the
        // comparisons.
        clear();
        outside.createDirectory();
        outside.getChildFile ("Hum.fx").replaceWithText ("outside hum");
        outside.getChildFile ("Lone.fx").replaceWithText ("outside lone");
        in ("Presets/Varnock/Dub").createDirectory();
        in ("Presets/Varnock/User/Mine.fx").create();
        in ("Presets/Varnock/User/Mine.fx").replaceWithText ("my own preset");
        in ("Presets/Varnock/Dub/a.fx").replaceWithText ("old a");
        // Called on the target, with the link to create as argument. The folders that hold the
        // links must exist by now. A failure is reported here, since without the links the linked
        // cases would prove nothing.
        EXPECT_TRUE (outside.createSymbolicLink (in ("Presets/Varnock/Ext"), true));
        EXPECT_TRUE (outside.getChildFile ("Lone.fx").createSymbolicLink (in ("Presets/Varnock/Dub/Linked.fx"), true));
    }
    ~World() { clear(); }

    void clear() const
    {
        appDir.deleteRecursively();
        outside.deleteRecursively();
    }

    static juce::File in (const juce::String& path) { return appDir.getChildFile (path); }

    /** Every file beside the application folder, with its content. */
    juce::String besideTheApplicationFolder() const
    {
        // Taken before and after an install: a file added, removed or altered anywhere beside the
        // application folder changes the string. Links are not followed, so nothing is listed
        // twice through one.
        juce::StringArray files;
        const auto root = appDir.getParentDirectory();
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
            if (! entry.getFile().isAChildOf (appDir))
                files.add (entry.getFile().getRelativePathFrom (root) + "=" + entry.getFile().loadFileAsString());
        // Directory order is not fixed; unsorted, two equal states could give different strings.
        files.sort (false);
        return files.joinIntoString ("\n");
    }

    static juce::StringArray partlyWrittenFiles()
    {
        // Looks for *.part at any depth. None may remain, whether the unpack finished or stopped
        // midway.
        juce::StringArray found;
        for (const auto& entry : juce::RangedDirectoryIterator (appDir, true, "*.part", juce::File::findFiles, juce::File::FollowSymlinks::no))
            found.add (entry.getFile().getRelativePathFrom (appDir));
        return found;
    }
};

// Sets the free space the unpacker is told for the length of a scope, and goes back to the real
// figure (-1) however the scope is left. It does not restore an earlier override, so these must
// not be nested.
struct FreeSpaceForTests
{
    explicit FreeSpaceForTests (juce::int64 bytes) { ArchiveUnpacker::setFreeSpaceForTests (bytes); }
    ~FreeSpaceForTests() { ArchiveUnpacker::setFreeSpaceForTests (-1); }
};


enum class Route
{
    packInstall,   // a download the library's client finished
    startUp        // an archive in the application folder when the shared state starts
};

/** Writes the bytes as they are (an empty file included). */
void writeArchive (const juce::File& file, const Bytes& zip)
{
    // appendData would add to an archive left from an earlier case, so that one goes first. create
    // then makes the file even when there are no bytes to append.
    file.deleteFile();
    ASSERT_TRUE (file.create().wasOk());
    ASSERT_TRUE (file.appendData (zip.getData(), zip.getSize()));
}

/** Hands the archive to the product by the route; returns the message windows shown. */
juce::StringArray install (Route route, const Bytes& zip)
{
    // The shared state installs the look and feel, whose presenter would replace the test's.
    StyleSheet::installIfMissing();
    testing_helpers::PresentedNotices notices;
    if (route == Route::startUp)
    {
        // The archive must be in place before the shared state is created, as its start is what
        // picks the archive up. This needs no other holder of MySharedData to be alive, or the
        // pointer below would join a state already started.
        const auto archive = appDir.getChildFile ("pack.zip");
        writeArchive (archive, zip);
        {
            juce::SharedResourcePointer<MySharedData> shared;
            EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return shared->library->hasStarted(); }));
        }
        // The archive is renamed after a failed unpack as well as a good one, so the next start
        // does not find the same pack.zip again.
        EXPECT_FALSE (archive.exists());
        EXPECT_TRUE (archive.getSiblingFile ("pack.zip.unpacked").existsAsFile());
    }
    else
    {
        juce::SharedResourcePointer<MySharedData> shared;
        auto& library = *shared->library;
        // The download is handed over only once the library is up and its index loaded, so that
        // start-up work does not mix with the install.
        EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return library.hasStarted() && library.isIndexLoaded(); }));
        const auto archive = downloadDirectory.getChildFile ("pack.zip");
        writeArchive (archive, zip);
        library.api.saveResponse (juce::URL (archive), archive.getFullPathName());
        // Called directly instead of waiting for the client's change message, so the archive has
        // been dealt with by the next line. It must be gone after success and failure alike.
        library.changeListenerCallback (&library.api);
        EXPECT_FALSE (archive.exists());
    }
    // Windows still queued would be missing from the list, so they are delivered before it is
    // read.
    MessageWindows::deliverPending();
    return notices.shown;
}
}   // namespace

TEST (ArchiveUnpacker, HostileAndDamagedArchivesNeitherReachOutsideNorTouchTheUsersPresets)
{
    struct Case
    {
        const char* name;
        // A function, so that each archive is built in its turn and anew for each route, with the
        // free space of the volume read at that moment.
        std::function<Bytes()> archive;
        bool installs;                       // "New Presets Installed", else "Install Failed"
        juce::StringPairArray expected;      // files of the application folder and their texts afterwards
        juce::StringArray absent;            // files of the application folder that must not exist
        juce::int64 freeSpace = -1;          // what the unpacker is told is free; -1: the real figure
    };
    const auto files = [] (std::initializer_list<std::pair<const char*, juce::String>> list) {
        juce::StringPairArray out;
        for (const auto& [path, text] : list)
            out.set (path, text);
        return out;
    };
    const auto untouched = files ({ { "Presets/Varnock/Dub/a.fx", "old a" } });

    // A refused entry does not stop the others: the pack with an entry through the linked folder
    // still writes b.fx, yet the user is told "Install Failed". Too little space stops everything:
    // 5 + 180000 declared bytes against 100000 above the margin, so not even first.fx, which would
    // fit, is written. Where an entry's data fails, the old a.fx must survive with its text, so a
    // replacement may not take its place before it is complete.
    const std::vector<Case> cases {
        { "a good pack", [] { return zipOf ({ { "Presets/Varnock/Dub/a.fx", "new a" }, { "Presets/Varnock/Dub/b.fx", bigText }, { "Presets/Varnock/Dub/c.fx", "stored c", 0 } }); },
          true, files ({ { "Presets/Varnock/Dub/a.fx", "new a" }, { "Presets/Varnock/Dub/b.fx", bigText }, { "Presets/Varnock/Dub/c.fx", "stored c" } }), {} },
        { "an entry through a linked folder", [] { return zipOf ({ { "Presets/Varnock/Ext/Hum.fx", "pack hum" }, { "Presets/Varnock/Dub/b.fx", "b" } }); },
          false, files ({ { "Presets/Varnock/Dub/b.fx", "b" } }), {} },
        { "an entry onto a linked file", [] { return zipOf ({ { "Presets/Varnock/Dub/Linked.fx", "pack lone" } }); },
          false, untouched, {} },
        { "a link entry", [] { return asLink (zipOf ({ { "Presets/Varnock/Dub/l.fx", "../../../../Elsewhere/Hum.fx" } }), "Presets/Varnock/Dub/l.fx"); },
          false, untouched, { "Presets/Varnock/Dub/l.fx" } },
        { "a .. path", [] { return zipOf ({ { "../Elsewhere/Hum.fx", "escaped" }, { "Presets/../../Elsewhere/Lone.fx", "escaped" } }); },
          false, untouched, {} },
        { "an absolute path", [] { return zipOf ({ { appDir.getParentDirectory().getChildFile ("Elsewhere/Hum.fx").getFullPathName(), "absolute" } }); },
          false, untouched, {} },
        { "entries into User", [] { return zipOf ({ { "Presets/Varnock/User/Mine.fx", "clobbered" }, { "Presets/Varnock/User/New.fx", "x" }, { "Presets/Varnock/Dub/a.fx", "new a" } }); },
          false, files ({ { "Presets/Varnock/Dub/a.fx", "new a" } }), { "Presets/Varnock/User/New.fx" } },
        { "declared sizes over the free space", [] { return zipOf ({ { "Presets/Varnock/Dub/first.fx", "first" }, { "Presets/Varnock/Dub/b.fx", bigText } }); },
          false, untouched, { "Presets/Varnock/Dub/first.fx", "Presets/Varnock/Dub/b.fx" }, ArchiveUnpacker::freeSpaceMargin + 100000 },
        { "declared sizes over the real free space", [] { return declaringMoreThanTheDiskHolds(); },
          false, untouched, { "Presets/Varnock/Dub/first.fx", "Presets/Varnock/Big/0.fx" } },
        { "a compressed entry writing more than declared", [] { return declaring (zipOf ({ { "Presets/Varnock/Dub/bomb.fx", juce::String::repeatedString ("0", 1 << 20) } }), "Presets/Varnock/Dub/bomb.fx", 1000); },
          false, untouched, { "Presets/Varnock/Dub/bomb.fx" } },
        { "a stored entry writing more than declared", [] { return declaring (zipOf ({ { "Presets/Varnock/Dub/a.fx", bigText, 0 } }), "Presets/Varnock/Dub/a.fx", 1000); },
          false, untouched, {} },
        { "a stored entry with a damaged byte", [] { return withDamagedData (zipOf ({ { "Presets/Varnock/Dub/a.fx", "new a, damaged", 0 } }), "Presets/Varnock/Dub/a.fx"); },
          false, untouched, {} },
        { "a compressed entry with damaged data", [] { return withDamagedData (zipOf ({ { "Presets/Varnock/Dub/a.fx", bigText } }), "Presets/Varnock/Dub/a.fx"); },
          false, untouched, {} },
        { "a cut-off archive", [] { const auto whole = zipOf ({ { "Presets/Varnock/Dub/a.fx", bigText } }); return Bytes (whole.getData(), whole.getSize() / 2); },
          false, untouched, {} },
        { "junk", [] { return junk (4096); }, false, untouched, {} },
        { "an empty file", [] { return Bytes(); }, false, untouched, {} },
    };

    for (const auto route : { Route::packInstall, Route::startUp })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (route == Route::packInstall ? "pack install: " : "start-up: ") + c.name);
            World world;
            // Taken after World has made its files and before the install, so only the install can
            // make a difference.
            const auto outsideBefore = world.besideTheApplicationFolder();
            const auto archive = c.archive();

            juce::StringArray shown;
            {
                // The override ends with the install; the checks below do not need it.
                FreeSpaceForTests freeSpace (c.freeSpace);
                shown = install (route, archive);
            }

            // A clean unpack at start-up tells nothing.
            const juce::String expectedNotice = ! c.installs ? "Install Failed" : route == Route::packInstall ? "New Presets Installed" : "";
            // Joined, so a second window or a wrong one fails as well as a missing one.
            EXPECT_EQ (shown.joinIntoString ("|"), expectedNotice);
            EXPECT_EQ (world.besideTheApplicationFolder(), outsideBefore);
            EXPECT_EQ (World::in ("Presets/Varnock/User/Mine.fx").loadFileAsString(), "my own preset");
            // The links themselves must survive: replacing one by a real folder or file would
            // leave everything outside unchanged and pass the comparison above.
            EXPECT_TRUE (World::in ("Presets/Varnock/Ext").isSymbolicLink());
            EXPECT_TRUE (World::in ("Presets/Varnock/Dub/Linked.fx").isSymbolicLink());
            EXPECT_EQ (World::partlyWrittenFiles(), juce::StringArray());
            // A missing file reads as an empty string, which differs from every text expected
            // here.
            for (const auto& path : c.expected.getAllKeys())
                EXPECT_EQ (World::in (path).loadFileAsString(), c.expected[path]) << path;
            // exists() follows a link and is false for one whose target is missing, so links are
            // asked for separately.
            for (const auto& path : c.absent)
                EXPECT_FALSE (World::in (path).exists() || World::in (path).isSymbolicLink()) << path;
        }
    }
}

TEST (ArchiveUnpacker, ReportsRefusedEntriesAndStopsBeforeWritingPastADeclaredSize)
{
    struct Case
    {
        const char* name;
        Bytes archive;
        juce::int64 freeSpace;
        // User entries count in both figures: the first case refuses two, and both are User
        // entries.
        int written, refused, refusedUser;
        bool failed;
        juce::int64 mostBytesWritten;   // a lying entry may have written up to its declared size
    };
    const auto oneMiBOfZeros = juce::String::repeatedString ("0", 1 << 20);
    // Refusing is not failing: with two User entries refused, failed stays false. The lying entry
    // may write up to 1000 bytes before it is stopped, besides the 2 of ok.fx, hence at most 1002.
    // In the last case 2 + 1048576 bytes are declared against 1000 above the margin, so nothing is
    // written at all.
    const std::vector<Case> cases {
        { "user entries", zipOf ({ { "Presets/Varnock/User/a.fx", "a" }, { "Presets/Other/User/b.fx", "b" }, { "Presets/Varnock/Dub/c.fx", "c" } }), -1, 1, 2, 2, false, 1 },
        { "a lying entry", declaring (zipOf ({ { "ok.fx", "ok" }, { "bomb.fx", oneMiBOfZeros } }), "bomb.fx", 1000), -1, 1, 0, 0, true, 2 + 1000 },
        { "over the free space", zipOf ({ { "ok.fx", "ok" }, { "big.fx", oneMiBOfZeros } }), ArchiveUnpacker::freeSpaceMargin + 1000, 0, 0, 0, true, 0 },
    };

    const auto folder = juce::File::createTempFile ("unpack");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        folder.createDirectory();
        // Beside the folder and not in it, so the unpacker starts with an empty one.
        const auto archive = folder.getSiblingFile (folder.getFileName() + ".zip");
        writeArchive (archive, c.archive);

        FreeSpaceForTests freeSpace (c.freeSpace);
        const auto report = ArchiveUnpacker (folder, {}, folder.getChildFile ("Presets")).unpack (archive);
        EXPECT_EQ (report.written, c.written);
        EXPECT_EQ (report.refused, c.refused);
        EXPECT_EQ (report.refusedUserEntries, c.refusedUser);
        EXPECT_EQ (report.failed, c.failed);
        // An upper bound only: how much of a lying entry is written before the stop is left open.
        EXPECT_LE (report.bytesWritten, c.mostBytesWritten);
        EXPECT_FALSE (folder.getChildFile ("bomb.fx").exists());
        EXPECT_FALSE (folder.getChildFile ("big.fx").exists());
        archive.deleteFile();
    }
    folder.deleteRecursively();
}

TEST (ArchiveUnpacker, SkipsLinkEntries)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("unpack", "");
    folder.createDirectory();
    const auto source = folder.getSiblingFile (folder.getFileName() + "-src");
    source.createDirectory();
    // The target exists, so an unpacked link would also show up in the exists() check below.
    ASSERT_TRUE (juce::File ("/etc/passwd").createSymbolicLink (source.getChildFile ("link"), true));
    source.getChildFile ("plain.txt").replaceWithText ("ok");

    juce::ZipFile::Builder builder;
    // The builder stores a link as a link entry holding its target's path, so this covers a
    // genuine one, where asLink only patches the mode of an ordinary entry.
    builder.addFile (source.getChildFile ("link"), 0, "link");
    builder.addFile (source.getChildFile ("plain.txt"), 0, "plain.txt");
    const auto zip = folder.getChildFile ("links.zip");
    {
        // The inner scope closes the stream, so the whole archive is on disk before it is
        // unpacked.
        juce::FileOutputStream out (zip);
        builder.writeToStream (out, nullptr);
    }

    const auto report = ArchiveUnpacker (folder, {}).unpack (zip);
    // Skipping the link must not cost the entry after it: plain.txt is still written.
    EXPECT_EQ (report.written, 1);
    EXPECT_EQ (report.refused, 1);
    EXPECT_TRUE (folder.getChildFile ("plain.txt").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("link").exists());
    EXPECT_FALSE (folder.getChildFile ("link").isSymbolicLink());

    folder.deleteRecursively();
    source.deleteRecursively();
}
