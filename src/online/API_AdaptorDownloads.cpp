// Downloads: the client's own download tasks, the requesting side and the preset and clip downloads.
#include "online/API_Adaptor.h"
#include "online/API_AdaptorFileTask.h"
#include "framework/ArchiveUnpacker.h"
#include "framework/InternalPlugin.h"
#include "framework/globals.h"
#include "online/DownloadPaths.h"
#include "online/JsonToJuceReader.h"
#include "online/ProperName.h"
#include "online/WebForm.h"

namespace
{
// A task that is done but still reporting to finished() keeps its place in downloadTasks until it
// is spent, so it counts here too.
constexpr size_t maxDownloadTasks = 10;
constexpr int audioInfoTimeoutMs = 10000;
constexpr int slotPollMs = 20;
}   // namespace

//==============================================================================
void API_Adaptor::startDownload (const API_Request& request)
{
    // An eleventh download waits here for a free task rather than being dropped unannounced.
    for (;;)
    {
        // Destroying a FileTask joins its thread, so spent tasks are moved in here and destroyed
        // only after downloadLock is released. The early return keeps that order, because the lock
        // sits in the inner block.
        std::vector<std::unique_ptr<FileTask>> over;
        {
            const juce::ScopedLock sl (downloadLock);
            for (auto& task : downloadTasks)
                if (task != nullptr && task->isSpent())
                    over.push_back (std::move (task));
            downloadTasks.erase (std::remove (downloadTasks.begin(), downloadTasks.end(), nullptr), downloadTasks.end());

            if (downloadTasks.size() < maxDownloadTasks)
            {
                // Listing and starting happen under one hold of downloadLock, so isDownloading()
                // sees the task as soon as it can run.
                downloadTasks.push_back (std::make_unique<FileTask> (request.url, request.file, downloadLimitFor (request.file), *this));
                downloadTasks.back()->start();
                return;
            }
        }
        over.clear();
        if (threadShouldExit())
            return;
        wait (slotPollMs);
    }
}

juce::int64 API_Adaptor::downloadLimitFor (const juce::File& target)
{
    // A preset beyond what the preset reader takes is of no use; anything else (packs, audio,
    // images) may take what the volume holds, short of the margin that unpacking keeps free.
    if (target.getFileExtension().equalsIgnoreCase (".fx"))
        return InternalPlugin::maxPresetFileBytes;
    return ArchiveUnpacker::roomFor (target);
}

// An empty target asks whether any task is still downloading. Paths compare without regard to
// case. FileTask sets its done flag before it calls finished(), so during that call the target no
// longer counts.
bool API_Adaptor::isDownloading (const juce::File& target) const
{
    const auto path = target.getFullPathName();
    const juce::ScopedLock sl (downloadLock);
    for (const auto& task : downloadTasks)
        if (task != nullptr && ! task->isDone() && (path.isEmpty() || task->target().getFullPathName().equalsIgnoreCase (path)))
            return true;
    return false;
}

bool API_Adaptor::isDownloadPending (const juce::File& target) const
{
    if (isDownloading (target))
        return true;
    const auto path = target.getFullPathName();
    const juce::ScopedLock sl (requests.getLock());
    for (const auto& request : requests)
        if (request.type == fileDownload && request.file.getFullPathName().equalsIgnoreCase (path))
            return true;
    return false;
}

// Adds queued requests of every type to the tasks not yet done: 3 queued, 2 running and 1 done
// give 5.
int API_Adaptor::getNumOutstandingRequests() const
{
    int count = requests.size();
    const juce::ScopedLock sl (downloadLock);
    for (const auto& task : downloadTasks)
        if (task != nullptr && ! task->isDone())
            ++count;
    return count;
}

// Called by FileTask::run() on the task's own thread, after the whole body has replaced the
// target, so a stored path names a complete file. The key is the target file as a URL, not the web
// address, and an empty string records a failure. Storing comes before the change message so that
// listeners find the result.
void API_Adaptor::finished (juce::URL::DownloadTask* task, bool success)
{
    const auto target = task->getTargetLocation();
    store (juce::URL (target), success ? target.getFullPathName() : juce::String());
    downloadProgress = 0;
    sendChangeMessage();
}

// A negative totalLength means the server gave no length, and the last figure then stays.
// Otherwise the percentage is cut to a whole number: 512 of 2048 bytes gives 25, 1 of 3 gives 33.
void API_Adaptor::progress (juce::URL::DownloadTask*, juce::int64 bytesDownloaded, juce::int64 totalLength)
{
    if (totalLength == 0)
        downloadProgress = 100;
    else if (totalLength > 0)
        downloadProgress = (int) ((double) bytesDownloaded * 100.0 / (double) totalLength);
}

void API_Adaptor::download (juce::URL address)
{
    if (address.isEmpty())
        return;
    addDownload (address, getLocalFileForDownload (address));
}

void API_Adaptor::addDownload (juce::URL address, juce::File target)
{
    // An invalid target is a server path that would have led outside its folder.
    if (target == juce::File() || isDownloading (target) || target.existsAsFile())
        return;
    // FileTask writes its temporary file beside the target, so the folder has to exist before the
    // task runs.
    target.getParentDirectory().createDirectory();
    addRequest (address, fileDownload, target);
}

//==============================================================================
juce::File API_Adaptor::getPresetDownloadFile (const juce::String& presetName, juce::String productName, const juce::String& packName)
{
    if (productName.startsWith ("TW "))
        productName = productName.substring (3);

    // Names from the caller or a server: each step made legal, and none leads out of presetDir.
    auto folder = presetDir;
    // A separator inside a name makes a deeper folder: product "Synth" with pack "Bass/Deep" leads
    // to Synth/Bass/Deep under presetDir. An empty name adds no level.
    for (const auto& level : { productName, packName })
    {
        for (const auto& part : juce::StringArray::fromTokens (level, "/\\", {}))
        {
            const auto legal = juce::File::createLegalFileName (part);
            // Both forms are tested because making a name legal removes characters: ".:." looks
            // harmless as it came but turns into "..".
            if (legal.trim() == "." || legal.trim() == ".." || part.trim() == "." || part.trim() == "..")
                return {};
            if (legal.isNotEmpty())
                folder = folder.getChildFile (legal);
        }
    }
    const auto target = folder.getChildFile (juce::File::createLegalFileName (toProperName (presetName) + ".fx"));
    return target.isAChildOf (presetDir) ? target : juce::File();
}

void API_Adaptor::downloadPreset (juce::String presetName, juce::String productName, juce::String packName)
{
    const auto target = getPresetDownloadFile (presetName, productName, packName);
    if (target == juce::File())
        return;

    // getPresetDownloadFile() shortened only its own copy of the name, so the prefix is cut again
    // for the request. The pack name shapes the local path alone and is not sent.
    if (productName.startsWith ("TW "))
        productName = productName.substring (3);
    addDownload (endpoint ("presets/download_preset/").withParameter ("preset_name", toProperName (presetName)).withParameter ("product_name", productName),
                 target);
}

void API_Adaptor::downloadAudio (int id, juce::String pack)
{
    if (id == -1 || getRootAddress().isEmpty())
        return;

    auto address = endpoint ("clip/get_audio_info/").withParameter ("id", juce::String (id));
    if (userData.hasProperty ("email"))
        address = address.withParameter ("email", webform::userEmail());
    if (pack.isNotEmpty())
        address = address.withParameter ("pack", pack);

    juce::ValueTree info ("resp");
    JsonToJuceReader().ReadJsonSynchronous (webform::postAtOnce (address, audioInfoTimeoutMs), info);

    // One link only: the full audio when the service names one, even an empty one.
    juce::String link;
    if (info.hasProperty ("download_link"))
        link = info.getProperty ("download_link").toString();
    else if (info.hasProperty ("preview_link"))
        link = info.getProperty ("preview_link").toString();

    // Without a usable link, or with an answer that held neither property, nothing is queued.
    if (link.isNotEmpty())
        download (juce::URL (link));
}
