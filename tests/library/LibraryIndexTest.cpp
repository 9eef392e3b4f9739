/*
 * Checks how LibraryManager keeps its index on disk and answers look-ups from it. The constructor
 * starts loading the tree files in libraryDir, and the destructor writes them back, so the tests
 * prepare files before construction and inspect them after library.reset(). Most of them go
 * through makeLibrary(), which waits for loading and the start-up scan; those about loading itself
 * construct the library directly. The last test measures how long a look-up can wait for lib.lock
 * during a scan.
 */
#include "LibraryTestHelpers.h"
#include "../framework/PresetTestHelpers.h"

using namespace library_testing;
using preset_testing::ChangeCounter;

namespace
{
// Builds an index tree with paths /music/0.wav, /music/1.wav and so on, titled t0, t1. No such
// files exist; the nodes only serve as content to store and load. A count of 0 gives a bare root.
juce::ValueTree treeWithNodes (const juce::String& type, const juce::String& nodeType, int count)
{
    juce::ValueTree tree (type);
    for (int i = 0; i < count; ++i)
        tree.appendChild (juce::ValueTree (nodeType, { { "path", "/music/" + juce::String (i) + ".wav" }, { "title", "t" + juce::String (i) } }), nullptr);
    return tree;
}
}   // namespace

using LibraryIndex = LibraryFixture;

TEST_F (LibraryIndex, FirstRunMakesItsFoldersAndTheDestructorWritesFiveFiles)
{
    auto& lib = makeLibrary();
    EXPECT_TRUE (appDir.getChildFile ("Samples").isDirectory());
    EXPECT_TRUE (appDir.getChildFile ("Samples/Downloads").isDirectory());
    // While the library lives, a first run leaves Settings as an empty file; its tree appears only
    // once the destructor has run, as checked at the end.
    EXPECT_TRUE (libraryDir.getChildFile ("Settings").existsAsFile());
    EXPECT_EQ (libraryDir.getChildFile ("Settings").getSize(), 0);
    EXPECT_EQ (lib.samples.getNumChildren(), 0);

    // These four must be the first children of the root, in this order. The directories node is
    // looked up by name instead, so its position is left open.
    const juce::StringArray rootOrder { "Packs", "Presets", "Samples", "Tracks" };
    for (int i = 0; i < rootOrder.size(); ++i)
        EXPECT_EQ (lib.libraryTree.getChild (i).getType().toString(), rootOrder[i]);
    EXPECT_TRUE (lib.libraryTree.getChildWithName ("directories").getChildWithProperty ("path", appDir.getChildFile ("Samples/Downloads").getFullPathName()).isValid());

    // Runs the destructor, which writes the files. The reference lib dangles from here on, so the
    // remaining checks read from disk only.
    library.reset();
    for (const auto* name : { "Samples", "Tracks", "Presets", "Packs" })
        EXPECT_EQ (readTreeFromFile (libraryDir.getChildFile (name)).getType().toString(), juce::String (name)) << name;
    const auto settings = readTreeFromFile (libraryDir.getChildFile ("Settings"));
    EXPECT_EQ (settings.getType().toString(), "settings");
}

TEST_F (LibraryIndex, TheSearchPathIsStoredInOrderAndReadBackOncePerSpelling)
{
    // The first folder sorts after the second, so reading them back as added shows that the list
    // is not sorted. The third differs from the second in letter case alone and needs a
    // case-sensitive file system to be a folder of its own.
    const auto a = scratch.getChildFile ("B folder"), b = scratch.getChildFile ("a folder"), upper = scratch.getChildFile ("A FOLDER");
    for (const auto& f : { a, b, upper })
        f.createDirectory();

    makeLibrary().searchPath.add (a);
    library->searchPath.add (b);
    library.reset();

    auto settings = readTreeFromFile (libraryDir.getChildFile ("Settings"));
    ASSERT_EQ (settings.getNumChildren(), 2);
    EXPECT_EQ (settings.getChild (0).getType().toString(), "Library");
    EXPECT_EQ (settings.getChild (0).getNumChildren(), 0);
    auto pathList = settings.getChild (1);
    EXPECT_EQ (pathList.getType().toString(), "PathList");
    ASSERT_EQ (pathList.getNumChildren(), 2);
    EXPECT_EQ (pathList.getChild (0).getType().toString(), "pathType");
    EXPECT_EQ (pathList.getChild (0)["path"].toString(), a.getFullPathName());
    EXPECT_EQ (pathList.getChild (1)["path"].toString(), b.getFullPathName());

    // The same string twice is one folder; another letter case is another folder on Linux;
    // a folder that no longer exists is dropped.
    for (const auto& f : { b, upper, scratch.getChildFile ("gone") })
        pathList.appendChild (juce::ValueTree ("anything", { { "path", f.getFullPathName() } }), nullptr);
    // Written after the first library is gone, since its destructor would overwrite the file, and
    // before the next one loads it. The list now has five entries: the repeated folder and the
    // missing one drop out, which leaves 3. The node type "anything" shows that the reader goes by
    // the path property, not by the type.
    ASSERT_TRUE (writeTreeToFile (settings, libraryDir.getChildFile ("Settings")));

    auto& again = makeLibrary();
    ASSERT_EQ (again.searchPath.getNumPaths(), 3);
    EXPECT_EQ (again.searchPath[0], a);
    EXPECT_EQ (again.searchPath[1], b);
    EXPECT_EQ (again.searchPath[2], upper);
}

TEST_F (LibraryIndex, AGarbageFileIsDeletedAndTheOthersStillLoad)
{
    libraryDir.createDirectory();
    libraryDir.getChildFile ("Samples").replaceWithText ("not a tree at all");
    ASSERT_TRUE (writeTreeToFile (treeWithNodes ("Tracks", "Track", 3), libraryDir.getChildFile ("Tracks")));
    ASSERT_TRUE (writeTreeToFile (juce::ValueTree ("Presets", {}, { juce::ValueTree ("Varnock") }), libraryDir.getChildFile ("Presets")));
    ASSERT_TRUE (writeTreeToFile (juce::ValueTree ("Packs", {}, { juce::ValueTree ("Varnock") }), libraryDir.getChildFile ("Packs")));

    // Constructed directly because makeLibrary() returns only after loading, too late for the
    // counter to see the change that loading announces. That announcement may arrive after
    // isIndexLoaded() turns true, hence the second wait.
    library = std::make_unique<LibraryManager>();
    ChangeCounter changes (*library);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return library->isIndexLoaded(); }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return changes.count >= 1; }));

    EXPECT_FALSE (libraryDir.getChildFile ("Samples").existsAsFile());
    EXPECT_EQ (library->samples.getNumChildren(), 0);
    EXPECT_EQ (library->tracks.getNumChildren(), 3);
    EXPECT_EQ (library->presets.getChild (0).getType().toString(), "Varnock");
    EXPECT_EQ (library->packs.getNumChildren(), 1);
    // The loaded trees are the library's own, not copies.
    EXPECT_EQ (library->libraryTree.getChildWithName ("Tracks"), library->tracks);
}

TEST_F (LibraryIndex, AFileTheReaderNeverLoadedSurvivesTheDestructor)
{
    libraryDir.createDirectory();
    const auto tracks = treeWithNodes ("Tracks", "Track", 5);
    // A large first file keeps the reader busy while the library is destroyed.
    ASSERT_TRUE (writeTreeToFile (treeWithNodes ("Samples", "Sample", 20000), libraryDir.getChildFile ("Samples")));
    ASSERT_TRUE (writeTreeToFile (tracks, libraryDir.getChildFile ("Tracks")));

    // Constructed directly, since makeLibrary() would wait until everything is loaded. Destroyed
    // at once, the library may still hold an empty tracks tree, and writing that out would wipe
    // the five stored nodes.
    library = std::make_unique<LibraryManager>();
    library.reset();

    // Compared by content, because the tree read back is a different object and == would be false.
    EXPECT_TRUE (readTreeFromFile (libraryDir.getChildFile ("Tracks")).isEquivalentTo (tracks));
    EXPECT_EQ (readTreeFromFile (libraryDir.getChildFile ("Samples")).getNumChildren(), 20000);
}

TEST_F (LibraryIndex, LookUpsByPathProductAndProperty)
{
    auto& lib = makeLibrary();
    // The path /a/kick.wav is stored both as a sample and as a directory entry, and the sample has
    // to win. The track carries its path in audioFile rather than path, so the look-up must try
    // that property too.
    lib.samples.appendChild (juce::ValueTree ("Sample", { { "path", "/a/kick.wav" } }), nullptr);
    lib.tracks.appendChild (juce::ValueTree ("Track", { { "audioFile", "/a/song.wav" } }), nullptr);
    lib.libraryTree.getChildWithName ("directories").appendChild (juce::ValueTree ("dir", { { "path", "/a/kick.wav" } }), nullptr);
    lib.libraryTree.getChildWithName ("directories").appendChild (juce::ValueTree ("dir", { { "path", "/a" } }), nullptr);

    struct Case
    {
        juce::String path, type;
    };
    for (const auto& c : { Case { "/a/kick.wav", "Sample" }, Case { "/a/song.wav", "Track" }, Case { "/a", "dir" }, Case { "/nothing", "" } })
    {
        const auto found = lib.getItemWithPath (c.path);
        EXPECT_EQ (found.isValid() ? found.getType().toString() : juce::String(), c.type) << c.path;
    }

    EXPECT_EQ (lib.getPresetsListFor ("Vazezo Zurari"), lib.samples);
    const auto before = lib.presets.getNumChildren();
    // Asking for an unknown product adds an empty list under presets. The second call must return
    // that same node, not another new one.
    const auto list = lib.getPresetsListFor ("Hallmoth");
    EXPECT_EQ (lib.presets.getNumChildren(), before + 1);
    EXPECT_EQ (list.getNumChildren(), 0);
    EXPECT_EQ (lib.getPresetsListFor ("Hallmoth"), list);

    EXPECT_FALSE (lib.isDownloadingPack (-1));
    EXPECT_FALSE (lib.isDownloadingPack (0));
}

TEST_F (LibraryIndex, LookUpsWaitOnlyForOneUpdateWhileAScanOf2000FilesRuns)
{
    // The message thread reaches the lock between two nodes: no look-up waits for the disk.
    for (int i = 0; i < 2000; ++i)
        writeWav (scratch.getChildFile ("w" + juce::String (i) + ".wav"), 800);
    auto& lib = makeLibrary();

    // A machine under load may stop the scanner while it holds the lock for one node, so the
    // longest wait is measured against the scan it happened in: a lock held for the whole scan
    // makes the first look-up wait for nearly all of it, every round.
    double bestShare = 1.0;
    // Up to three rounds run, ending at the first share below 0.2. A longest wait of 40 ms in a
    // 500 ms scan gives 0.08 and ends the loop; the test fails only if all three rounds reach 0.2.
    // The nodes are cleared first so that each scan has 2000 to add again.
    for (int round = 0; round < 3 && bestShare >= 0.2; ++round)
    {
        {
            const juce::ScopedLock sl (lib.lock);
            lib.samples.removeAllChildren (nullptr);
        }
        const auto scanStart = juce::Time::getMillisecondCounterHiRes();
        lib.startScanner (std::make_unique<AudioScanner> (&lib, juce::StringArray (scratch.getFullPathName())));
        double longestMs = 0.0;
        // Nothing in this loop dispatches messages, so isScanning() has to turn false without one
        // being delivered, or the loop would not end.
        while (lib.isScanning())
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            {
                const juce::ScopedLock sl (lib.lock);
                // The time is taken once the lock is held, so the difference is the wait for it
                // alone.
                longestMs = juce::jmax (longestMs, juce::Time::getMillisecondCounterHiRes() - start);
            }
            juce::Thread::sleep (1);
        }
        const auto scanMs = juce::Time::getMillisecondCounterHiRes() - scanStart;
        EXPECT_EQ (lib.samples.getNumChildren(), 2000);
        bestShare = juce::jmin (bestShare, longestMs / scanMs);
    }
    EXPECT_LT (bestShare, 0.2);
}
