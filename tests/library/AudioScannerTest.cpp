/*
 * Checks how an AudioScanner turns WAV files on disk into nodes of the library's samples and
 * tracks trees. Each test writes silent files under scratch, makes the library so that its
 * start-up scan is over, then hands it a scanner for that folder and reads the nodes back. Covered
 * are sorting by length, what a second scan overwrites or keeps, and an early stop.
 */
#include "LibraryTestHelpers.h"

using namespace library_testing;

using AudioScanning = LibraryFixture;

TEST_F (AudioScanning, FilesAreSortedByLengthAndTheSkipRulesHold)
{
    struct Case
    {
        juce::String relativePath;
        juce::int64 samples;
        juce::String expectedTree;
    };
    // writeWav defaults to 8000 samples a second, so 480000 samples last 60 s and 479920 last
    // 59.99 s: exactly 60 s already makes a track. An empty expectedTree means the file gets no
    // node. The near twins differ only in letter case, ending or folder depth, so the test needs a
    // file system that tells kick_p.wav from kick_P.wav.
    const std::vector<Case> cases {
        { "long/exactly60.wav", 480000, "Tracks" },
        { "long/justUnder.wav", 479920, "Samples" },
        { "Quellan Synth/direct.wav", 800, "" },
        { "Quellan Synth/sub/deeper.wav", 800, "Samples" },
        { "quellan synth/otherCase.wav", 800, "Samples" },
        { "prev/kick_p.wav", 800, "" },
        { "prev/kick_P.wav", 800, "Samples" },
        { "prev/kick_px.wav", 800, "Samples" },
        { "caps/LOOP.WAV", 800, "Samples" },
    };
    for (const auto& c : cases)
        writeWav (scratch.getChildFile (c.relativePath), c.samples);
    scratch.getChildFile ("caps/notes.txt").replaceWithText ("not audio");

    auto& lib = makeLibrary();
    scan ({ scratch.getFullPathName() });

    for (const auto& c : cases)
    {
        const auto path = scratch.getChildFile (c.relativePath).getFullPathName();
        juce::String foundIn;
        for (const auto* tree : { &lib.samples, &lib.tracks })
            if (tree->getChildWithProperty ("path", path).isValid())
                foundIn = tree->getType().toString();
        EXPECT_EQ (foundIn, c.expectedTree) << c.relativePath;
    }
    // Nine WAV files less the two skipped ones leave 7. The total also catches a node for
    // notes.txt, and a file listed in both trees, which the loop misses because a later match
    // overwrites foundIn.
    EXPECT_EQ (lib.samples.getNumChildren() + lib.tracks.getNumChildren(), 7);

    const auto track = lib.tracks.getChildWithProperty ("path", scratch.getChildFile ("long/exactly60.wav").getFullPathName());
    EXPECT_EQ (track.getType().toString(), "Track");
    EXPECT_DOUBLE_EQ ((double) track["length"], 60.0);
    EXPECT_EQ (track["artist"].toString(), "long");
}

TEST_F (AudioScanning, ARescanRefreshesOneNodePerFile)
{
    const auto sample = writeWav (scratch.getChildFile ("kit/a:b?.wav"), 4000);
    const auto song = writeWav (scratch.getChildFile ("songs/song.wav"), 8000 * 61);

    auto& lib = makeLibrary();
    scan ({ scratch.getFullPathName() });
    ASSERT_EQ (lib.samples.getNumChildren(), 1);
    ASSERT_EQ (lib.tracks.getNumChildren(), 1);

    // This is a handle to the shared node, not a copy. The checks after the rescan go through it,
    // so they fail if the scanner swaps the node for a new one instead of updating it.
    auto s = lib.samples.getChild (0);
    EXPECT_EQ (s.getType().toString(), "Sample");
    EXPECT_EQ (s["title"].toString(), "ab");
    EXPECT_EQ (s["filename"].toString(), "ab");
    EXPECT_EQ (s["name"].toString(), "a:b?");
    EXPECT_EQ (s["path"].toString(), sample.getFullPathName());
    EXPECT_EQ (s["source"].toString(), sample.getFullPathName());
    EXPECT_EQ (s["originalFile"].toString(), sample.getFullPathName());
    EXPECT_EQ (s["artist"].toString(), "kit");
    EXPECT_DOUBLE_EQ ((double) s["length"], 0.5);
    EXPECT_DOUBLE_EQ ((double) s["duration"], 0.5);

    // What other parts of the program wrote is kept where the scanner only fills gaps.
    for (auto node : { s, lib.tracks.getChild (0) })
        for (const auto* key : { "title", "filename", "name", "source", "length", "artist" })
            node.setProperty (key, "edited", nullptr);
    // The folder is listed twice, so adding a node per visit would show up as duplicates.
    scan ({ scratch.getFullPathName(), scratch.getFullPathName() });

    ASSERT_EQ (lib.samples.getNumChildren(), 1);
    ASSERT_EQ (lib.tracks.getNumChildren(), 1);
    struct Expect
    {
        juce::ValueTree node;
        const char* key;
        juce::String value;
    };
    const auto t = lib.tracks.getChild (0);
    // A sample gets title, filename, source and artist written afresh but keeps name and length; a
    // track gets only its artist back, taken from the folder name.
    for (const auto& e : { Expect { s, "title", "ab" }, Expect { s, "filename", "ab" }, Expect { s, "name", "edited" },
                           Expect { s, "length", "edited" }, Expect { s, "source", sample.getFullPathName() }, Expect { s, "artist", "kit" },
                           Expect { t, "title", "edited" }, Expect { t, "filename", "edited" }, Expect { t, "name", "edited" },
                           Expect { t, "source", "edited" }, Expect { t, "length", "edited" }, Expect { t, "artist", "songs" } })
        EXPECT_EQ (e.node[e.key].toString(), e.value) << e.node.getType().toString() << " " << e.key;
}

TEST_F (AudioScanning, AStopEndsTheScanAndKeepsWhatItFound)
{
    for (int i = 0; i < 400; ++i)
        writeWav (scratch.getChildFile ("many/" + juce::String (i) + ".wav"), 800);
    auto& lib = makeLibrary();
    lib.startScanner (std::make_unique<AudioScanner> (&lib, juce::StringArray (scratch.getFullPathName())));
    // The scanner may be adding nodes at this moment, so the count is read under the lock. Waiting
    // for the first node guarantees that the stop has something to keep.
    ASSERT_TRUE (runMessageLoopUntil ([&] { const juce::ScopedLock sl (lib.lock); return lib.samples.getNumChildren() > 0; }));

    const auto start = juce::Time::getMillisecondCounter();
    lib.stopScanner();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_FALSE (lib.isScanning());
    EXPECT_GT (lib.samples.getNumChildren(), 0);
}
