/*
 * Runs the scanner's two export commands on a small set of presets and checks the copied files,
 * the archives and the progress texts. SetUp writes presets into the user and factory folders,
 * adds their metadata and puts one downloaded asset in place. An export keeps each file's path
 * relative to appDir below a folder named after the pack, and exporting all packs also writes an
 * archive beside that folder. The expected lists are therefore built from the source files' own
 * paths.
 */
#include "ScannerTestHelpers.h"
#include "framework/globals.h"
#include "online/DownloadPaths.h"

using namespace scanner_testing;

namespace preset_export_test
{
/** A curator's presets: four in the pack "Bass" (the second without its "pack"), one in "User",
    one loose in the plug-in's folder and one factory preset in "Keys". */
class Export : public ScannerFixture
{
protected:
    void SetUp() override
    {
        ScannerFixture::SetUp();
        signIn (plugin, true);
        assetLink = "https://media.example.invalid/media/i42/b1.wav";
        for (int i = 1; i <= 4; ++i)
        {
            juce::StringPairArray extra;
            // B2 lacks the pack in its file as well as in its metadata, so the export has to add
            // it before the copy goes out.
            if (i != 2)
                extra.set ("pack", "Bass");
            writeLoadable (user ("Bass/B" + juce::String (i) + ".fx"), "B" + juce::String (i), extra);
            auto meta = plugin.getMetaForPreset ("B" + juce::String (i));
            if (i != 2)
                meta.setProperty ("pack", "Bass", nullptr);
        }
        // B1 alone has an asset, which makes five exported files out of four presets.
        plugin.getMetaForPreset ("B1").getOrCreateChildWithName ("asset", nullptr).setProperty ("download_link", assetLink, nullptr);
        writeLoadable (user ("User/Mine.fx"), "Mine");
        writeLoadable (user ("Loose.fx"), "Loose");
        juce::StringPairArray keys;
        keys.set ("pack", "Keys");
        writeLoadable (factoryFolderOf (plugin).getChildFile ("Keys/Factory.fx"), "Factory", keys);

        // The file is put where a download of this link would land, so the export finds it on disk
        // and needs no server.
        asset = getLocalFileForDownload (juce::URL (assetLink));
        asset.getParentDirectory().createDirectory();
        asset.replaceWithText ("audio");

        // The tree is filled by hand with all three packs, including the two from which nothing
        // may be copied.
        for (const auto* pack : { "Bass", "User", "Keys" })
            plugin.packsTree.appendChild (juce::ValueTree ("pack", { { "name", pack } }), nullptr);
    }

    void TearDown() override
    {
        asset.deleteFile();
        ScannerFixture::TearDown();
    }

    // The folder carries the product's name with an underscore in place of the space.
    juce::File productFolder() { return Preset_Scanner::getExportFolder().getChildFile ("Glitch_Machine"); }

    // Names are sorted so that archives compare regardless of entry order. A file that cannot be
    // read as an archive has no entries and gives an empty list.
    static juce::StringArray zipEntries (const juce::File& archive)
    {
        juce::ZipFile zip (archive);
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);
        names.sort (false);
        return names;
    }

    juce::String assetLink;
    juce::File asset;
};

TEST_F (Export, AllPacksAreCopiedAtTheirPathsInsideAppDirAndZipped)
{
    // This folder belongs to no pack in the tree and holds no files, yet an archive of its name
    // already exists when the export runs.
    const auto emptyPack = productFolder().getChildFile ("Empty");
    emptyPack.createDirectory();
    productFolder().getChildFile ("Empty.zip").replaceWithText ("an old archive");

    runCommand (Preset_Scanner::exportAllCommand, 60000);

    // The percentage is the share done before the preset, counted per pack: Bass has four, hence
    // 0, 25, 50 and 75, and Keys starts again at 0. "User" is not even announced, while the
    // factory preset is announced but not copied.
    EXPECT_EQ (shown, juce::StringArray ("EXPORT - Bass : B1 0.0%", "EXPORT - Bass : B2 25.0%", "EXPORT - Bass : B3 50.0%",
                                         "EXPORT - Bass : B4 75.0%", "EXPORT - Keys : Factory 0.0%"))
        << shown.joinIntoString (" | ");

    const auto bass = productFolder().getChildFile ("Bass");
    const auto rel = [] (const juce::File& f) { return f.getRelativePathFrom (appDir); };
    juce::StringArray expected;
    for (int i = 1; i <= 4; ++i)
        expected.add (rel (user ("Bass/B" + juce::String (i) + ".fx")));
    expected.add (rel (asset));
    // The asset was added last; sorting brings the list into the order of the listings it is
    // compared with.
    expected.sort (false);
    EXPECT_EQ (filesBelow (bass), expected.joinIntoString (" | "));
    // Nothing of "User", the own folder or the factory went out, and nothing outside the export.
    juce::StringArray everything { "Bass.zip", "Empty.zip" };
    for (const auto& e : expected)
        everything.add ("Bass/" + e);
    everything.sort (false);
    // Listing the whole product folder catches a stray file that the check of "Bass" alone would
    // miss.
    EXPECT_EQ (filesBelow (productFolder()), everything.joinIntoString (" | "));

    // The preset without its pack was loaded, given the pack and saved before it went out.
    EXPECT_EQ (plugin.loadPresetXml (user ("Bass/B2.fx"))["pack"].toString(), "Bass");

    EXPECT_EQ (zipEntries (productFolder().getChildFile ("Bass.zip")), expected);
    EXPECT_TRUE (zipEntries (productFolder().getChildFile ("Empty.zip")).isEmpty());
    EXPECT_TRUE (juce::ZipFile (productFolder().getChildFile ("Empty.zip")).getNumEntries() == 0);

    // A second export copies nothing again.
    juce::Array<juce::Time> times;
    for (const auto& f : bass.findChildFiles (juce::File::findFiles, true))
        times.add (f.getLastModificationTime());
    // The source now has a newer date but the same content, which must not be enough to write its
    // copy again.
    user ("Bass/B3.fx").setLastModificationTime (juce::Time::getCurrentTime());
    shown.clear();
    runCommand (Preset_Scanner::exportAllCommand, 60000);
    EXPECT_EQ (filesBelow (bass), expected.joinIntoString (" | "));
    juce::Array<juce::Time> after;
    for (const auto& f : bass.findChildFiles (juce::File::findFiles, true))
        after.add (f.getLastModificationTime());
    // Unchanged modification times show that the files were left alone, which equal names could
    // not.
    EXPECT_TRUE (after == times);
}

TEST_F (Export, ExportCurrentCopiesOnePresetAndWritesNoArchive)
{
    struct Case
    {
        const char* preset;
        bool exported;
    };
    for (const auto& c : { Case { "B3", true }, Case { "Mine", false }, Case { "Loose", false } })
    {
        SCOPED_TRACE (c.preset);
        // Starts each case without copies, so that the counts below belong to this case alone.
        Preset_Scanner::getExportFolder().deleteRecursively();
        plugin.getMetaForPreset (c.preset);
        // Makes the preset current through its metadata alone, without loading it; the current
        // name is read from there.
        plugin.metaTree = plugin.getMetaForPreset (c.preset);
        ASSERT_EQ (plugin.getCurrentPresetName(), c.preset);
        runCommand (Preset_Scanner::exportCurrentCommand);
        // The path is built below "Bass" for the refused presets too, where it must not exist.
        const auto target = productFolder().getChildFile ("Bass").getChildFile (user (juce::String ("Bass/") + c.preset + ".fx").getRelativePathFrom (appDir));
        EXPECT_EQ (target.existsAsFile(), c.exported);
        EXPECT_EQ (productFolder().findChildFiles (juce::File::findFiles, false, "*.zip").size(), 0);
        // Counts the whole product folder, so a refused preset copied to some other place would
        // show as well. B3 has no asset, hence exactly one file.
        EXPECT_EQ (productFolder().findChildFiles (juce::File::findFiles, true).size(), c.exported ? 1 : 0);
    }
}
}   // namespace preset_export_test
