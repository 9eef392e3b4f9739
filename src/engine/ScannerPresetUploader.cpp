/*
 * Turns the audio files of one folder into uploaded presets, one file after another, on a
 * background thread. run() checks the account and the folder, then gives each file to scanFile,
 * which has it loaded, sets the loop mode, uploads the audio and passes the returned id to
 * makePreset. Work on the player goes through onPlayer, which runs it on the message thread and
 * hands its result back. A file that fails to load or upload is reported and skipped, while an
 * exit request ends the walk.
 */
#include "engine/ScannerPresetUploader.h"
#include "engine/SamplePlayer.h"
#include "framework/globals.h"
#include "framework/MessageThreadCall.h"
#include "library/PresetSearcher.h"
#include "ui/style/MessageWindows.h"

ScannerPresetUploader::ScannerPresetUploader (SamplePlayer& p)
    : juce::Thread ("SP Scanner"),
      player (&p)
{
}

ScannerPresetUploader::~ScannerPresetUploader()
{
    // The wait below has to outlast the longest upload, because stopThread ends the thread by
    // force once its time is up.
    signalThreadShouldExit();
    // A running audio upload ends within its own time-out; nothing else here waits long.
    stopThread (45000);
}

juce::File ScannerPresetUploader::getScanFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("Vazezo Zurari");
}

juce::Array<juce::File> ScannerPresetUploader::findAudioFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;
    // Links are not followed: a link back up the tree would make the walk endless. Extensions
    // match in any case, whatever the file system's own rule.
    static const juce::StringArray kinds { ".wav", ".mp3", ".aif", ".aiff" };
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        if (kinds.contains (entry.getFile().getFileExtension(), true))
            found.add (entry.getFile());
    return found;
}

juce::var ScannerPresetUploader::onPlayer (std::function<juce::var (SamplePlayer&)> fn)
{
    // The lambda takes its own weak reference and tests it on the message thread, so a player that
    // has gone gives a void result.
    auto target = player;
    return callOnMessageThread (*this, [target, fn] {
        if (auto* p = target.get())
            return fn (*p);
        return juce::var();
    });
}

bool ScannerPresetUploader::loadAndWait (const juce::File& file)
{
    onPlayer ([file] (SamplePlayer& p) {
        p.loadAudio (file);
        return juce::var();
    });

    const auto start = juce::Time::getMillisecondCounter();
    for (;;)
    {
        if (threadShouldExit())
            return false;
        const auto loading = onPlayer ([] (SamplePlayer& p) { return juce::var (p.isLoading()); });
        // Void has to be caught here: cast to bool it is false, which would pass for a finished
        // load.
        if (loading.isVoid())
            return false;
        if (! (bool) loading)
            break;
        // Unsigned subtraction stays right when the counter wraps: a start of 4294967290 and a
        // reading of 10 give 16 ms.
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) loadTimeoutMs)
            return false;
        wait (loadPollMs);
    }

    // The end of loading doesn't prove success, so the clip's length decides.
    const auto loaded = onPlayer ([] (SamplePlayer& p) { return juce::var (p.getClipLength() > 0); });
    return ! loaded.isVoid() && (bool) loaded;
}

void ScannerPresetUploader::run()
{
    if (! sharedData->isAdministrator())
    {
        displayMessageWindow ("Not Logged in");
        return;
    }

    const auto folder = getScanFolder();
    if (! folder.isDirectory())
    {
        displayMessageWindow ("NO SCAN DIR");
        return;
    }

    for (const auto& file : findAudioFiles (folder))
    {
        if (threadShouldExit())
            return;
        scanFile (file);
    }

    // Listeners hear only of a walk that reached its end; files that failed on the way don't hold
    // the message back.
    if (! threadShouldExit())
        sendChangeMessage();
}

void ScannerPresetUploader::scanFile (const juce::File& file)
{
    const auto title = file.getFileNameWithoutExtension();
    if (! loadAndWait (file))
    {
        if (! threadShouldExit())
            displayMessageWindow ("FAILED to load");
        return;
    }

    // The whole path counts, not just the file's name: Loops/kick.wav is set looping too.
    const bool loop = file.getFullPathName().containsIgnoreCase ("loop");
    if (loop)
        displayMessageWindow ("LOOP FOUND ");
    onPlayer ([loop] (SamplePlayer& p) {
        p.setLooping (loop);
        return juce::var (true);
    });

    displayMessageWindow ("Uploading " + title);
    if (threadShouldExit())
        return;
    const auto answer = apiAdaptor.uploadAudio (file, packName, true);
    if (threadShouldExit())
        return;
    if (! answer.isValid() || ! answer.hasProperty ("id"))
    {
        displayMessageWindow ("FAILED " + title);
        return;
    }
    makePreset (title, answer.getProperty ("id"));
}

void ScannerPresetUploader::makePreset (const juce::String& title, const juce::var& id)
{
    onPlayer ([title, id] (SamplePlayer& p) {
        auto meta = p.getCurrentMetadata();
        // Characters that file names can't hold are dropped, so "Kick #1" becomes "Kick 1". The
        // search for the saved file and the final load use this same name.
        const auto name = juce::File::createLegalFileName (title);
        meta.setProperty ("name", name, nullptr);
        meta.setProperty ("preset_name", name, nullptr);
        meta.setProperty ("id", id, nullptr);
        meta.setProperty ("tags", "clean", nullptr);
        meta.setProperty ("preset_group", "default", nullptr);
        meta.setProperty ("product_name", p.getName(), nullptr);
        meta.setProperty ("product_version", juce::String (9.07, 2), nullptr);
        p.updateLibraryMeta (meta);

        auto presetFile = p.saveCurrentPreset();
        // When saving returns no file, the first preset of that name in the player's folder or
        // below stands in.
        if (presetFile == juce::File())
            for (const auto& entry : juce::RangedDirectoryIterator (presetDir.getChildFile (p.getName()), true, name + ".fx"))
            {
                presetFile = entry.getFile();
                break;
            }

        p.apiAdaptor.uploadPreset (p.getCurrentMetadata(), presetFile, false);
        p.addPreset (presetFile);
        if (auto* searcher = p.presetSearcher.get())
            searcher->requestRefresh();
        p.loadPreset (name, false);
        return juce::var (true);
    });
}
