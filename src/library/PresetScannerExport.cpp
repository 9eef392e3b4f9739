#include "framework/globals.h"
#include "library/PresetScanner.h"
#include "online/DownloadPaths.h"
#include "ui/style/MessageWindows.h"

// The export commands: pack presets and their audio are copied into the desktop's pack
// installers folder at their paths relative to appDir, and every pack folder there is zipped.
// Nothing is written outside the export folder: a file outside appDir is not exported.

namespace
{
/** The folder that holds a preset file names its pack, unless it is the plug-in's own folder or
    its "User" folder. */
bool isPackFolderName (const juce::String& folderName, const juce::String& pluginName)
{
    return folderName.isNotEmpty() && folderName != pluginName && folderName != "User";
}

/** Copies source to packFolder / its path relative to appDir, unless it lies outside appDir or
    is there already. */
void copyInto (const juce::File& source, const juce::File& packFolder)
{
    if (! source.existsAsFile() || ! source.isAChildOf (appDir))
        return;
    const auto target = packFolder.getChildFile (source.getRelativePathFrom (appDir));
    if (target.existsAsFile() || ! target.isAChildOf (packFolder))
        return;
    if (target.getParentDirectory().createDirectory().wasOk())
        source.copyFileTo (target);
}
}   // namespace

juce::File InternalPlugin::Preset_Scanner::getProductFolder()
{
    return exportFolder.getChildFile (owner.getName().replace (" ", "_"));
}

bool InternalPlugin::Preset_Scanner::waitForDownload (const juce::File& local)
{
    while (owner.apiAdaptor.isDownloadPending (local) || owner.apiAdaptor.isDownloading (local))
    {
        if (threadShouldExit())
            return false;
        wait (30);
    }
    return true;
}

void InternalPlugin::Preset_Scanner::exportPreset (const juce::String& name)
{
    juce::ValueTree meta, asset;
    if (! onOwner ([&] (InternalPlugin& p) {
            meta = p.getMetaForPreset (name);
            asset = meta.getOrCreateChildWithName ("asset", nullptr);
        }))
        return;

    auto presetFile = owner.getPresetFile (name);
    const auto packName = presetFile.getParentDirectory().getFileName();
    // A factory preset lies outside appDir: its relative path would climb out of the export.
    if (! presetFile.existsAsFile() || ! presetFile.isAChildOf (appDir) || ! isPackFolderName (packName, owner.getName()))
        return;

    const auto packFolder = getProductFolder().getChildFile (packName);
    if (packFolder.getChildFile (presetFile.getRelativePathFrom (appDir)).existsAsFile())
        return;

    // The preset's "pack" is made to agree with its folder before it goes out.
    auto packOf = [] (const juce::ValueTree& tree) { return tree.getProperty ("pack", "User").toString(); };
    if (packOf (meta) != packName)
    {
        // A preset that did not become current is skipped: another one must not be re-packed.
        if (! loadSync (name))
            return;

        bool changed = false;
        if (! onOwner ([&] (InternalPlugin& p) {
                meta = p.getCurrentMetadata();
                asset = meta.getOrCreateChildWithName ("asset", nullptr);
                if (packOf (meta) != packName)
                {
                    meta.setProperty ("pack", packName, nullptr);
                    changed = true;
                }
            }))
            return;

        if (changed)
        {
            saveSync (false);
            presetFile = owner.getPresetFile (name);
        }
    }

    copyInto (presetFile, packFolder);

    const auto link = asset["download_link"].toString();
    const auto local = link.isNotEmpty() ? getLocalFileForDownload (juce::URL (link)) : juce::File();
    if (local != juce::File() && ! local.existsAsFile() && asset.hasProperty ("id"))
    {
        owner.apiAdaptor.downloadAudio ((int) asset["id"], {});
        if (! waitForDownload (local))
            return;
    }
    if (local != juce::File())
        copyInto (local, packFolder);
}

void InternalPlugin::Preset_Scanner::exportAllPacks()
{
    juce::ValueTree packs;
    if (! onOwner ([&packs] (InternalPlugin& p) { packs = p.getPackTree (false).createCopy(); }))
        return;

    for (const auto& pack : packs)
    {
        const auto packName = pack["name"].toString();
        if (packName == "User")
            continue;

        const auto names = owner.getPresetsInPack (packName);
        for (int j = 0; j < names.size(); ++j)
        {
            if (threadShouldExit())
                return;
            const float progress = (float) j * 100.0f / (float) names.size();
            displayMessageWindow ("EXPORT - " + packName + " : " + names[j] + " " + juce::String (progress, 1) + "%");
            exportPreset (names[j]);
        }
    }

    writeArchives (getProductFolder());
}

void InternalPlugin::Preset_Scanner::writeArchives (const juce::File& productFolder)
{
    productFolder.createDirectory();
    for (const auto& packFolder : productFolder.findChildFiles (juce::File::findDirectories, false, "*",
                                                                juce::File::FollowSymlinks::noCycles))
    {
        if (threadShouldExit())
            return;

        juce::ZipFile::Builder builder;
        for (const auto& file : packFolder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles))
        {
            auto entryName = file.getRelativePathFrom (packFolder);
            if (entryName.isEmpty())
                entryName = file.getFileName();
            builder.addFile (file, 9, entryName);
        }

        // Written aside first: a failed write leaves the previous archive in place.
        const auto archive = productFolder.getChildFile (packFolder.getFileName() + ".zip");
        juce::TemporaryFile temp (archive);
        {
            juce::FileOutputStream out (temp.getFile(), 16384);
            if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
                continue;
        }
        temp.overwriteTargetFileWithTemporary();
    }
}
