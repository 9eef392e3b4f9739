/*
 * Downloads a pack's presets one after another on a worker thread and follows finished sample
 * files with a matching "SFZ" preset. The message thread hands over a pack node and starts the
 * thread, which copies what it needs under the library's lock, queues requests at its own client
 * and waits whenever that client is busy. Finished downloads come back through the change callback
 * on the message thread. Cancelling sets the exit flag, wakes the thread and empties the client,
 * and a new pack starts only after the old thread has ended.
 */
#include "library/PackDownloader.h"
#include "library/LibraryManager.h"

namespace
{
constexpr int pollMs = 100;
constexpr const char* sampleSuffix = "_sample.flac";
}   // namespace

// The library registers the follow-up from its start on the message thread: it may itself be
// built on a host thread, where listener lists are not to be touched.
PackDownloader::PackDownloader (LibraryManager* owner) : juce::Thread ("Pack Downloader"), library (owner) {}

PackDownloader::~PackDownloader()
{
    stop();
    if (LibraryManager::mayChangeListeners())
        api.removeChangeListener (this);
}

void PackDownloader::startPack (juce::ValueTree packNode)
{
    JUCE_ASSERT_MESSAGE_THREAD
    stop();
    if (! packNode.isValid())
        return;
    // The node is replaced only after stop has returned, because a running thread reads it.
    pack = packNode;
    packId = (int) packNode.getProperty ("id", -1);
    startThread();
}

void PackDownloader::cancel()
{
    // The flag is set before the wake-up, so a thread roused from its wait finds it at the next
    // check.
    signalThreadShouldExit();
    notify();
    api.reset();
}

void PackDownloader::stop()
{
    cancel();
    waitForThreadToExit (-1);
}

bool PackDownloader::waitForClient (bool untilIdle)
{
    for (;;)
    {
        if (threadShouldExit())
            return false;
        // With 10 requests outstanding the next preset may start; with 11 it waits. Running
        // downloads are asked about separately only in the final drain.
        const bool busy = api.getNumOutstandingRequests() >= maxOutstanding || (untilIdle && api.isDownloading());
        if (! busy)
            return true;
        // An interruptible wait, so the notify in cancel ends it before the 100 ms are over.
        wait (pollMs);
    }
}

void PackDownloader::run()
{
    juce::String product;
    juce::ValueTree presetList;
    int id = 0;
    {
        const juce::ScopedLock sl (library->lock);
        if (! pack.isValid())
            return;
        product = pack["plugin"].toString();
        id = (int) pack.getProperty ("id", 0);
        // A deep copy lets the loop run through slow network calls without holding the library's
        // lock.
        presetList = pack.getChildWithName ("presets").createCopy();
    }
    progress = 0.0f;

    const int n = presetList.getNumChildren();
    for (int i = 0; i < n; ++i)
    {
        // With four presets this gives 0, 0.25, 0.5 and 0.75, so it never reaches 1. An empty pack
        // skips the loop, and with it the division by zero.
        progress = (float) i / (float) n;
        if (threadShouldExit())
            break;

        const auto name = presetList.getChild (i)["name"].toString();
        const auto record = api.getPreset (product, name, true).tree.getChild (0);
        // The look-up goes by product and name, so the record may belong to another pack and is
        // then skipped. The exit flag is read again because a cancel may have come during the
        // request.
        if ((int) record.getProperty ("pack_id", 0) == id && ! threadShouldExit())
        {
            api.downloadPreset (name, product, record["pack"].toString());
            api.downloadAudio ((int) record.getProperty ("asset_id", -1), {});
        }

        if (! waitForClient (false))
            break;
    }

    if (threadShouldExit() || ! waitForClient (true))
    {
        // Clears the client again, since the loop may have queued requests after cancel emptied
        // it.
        api.reset();
        return;
    }
    library->sendChangeMessage();
}

bool PackDownloader::takeSampleDownload (const API_Adaptor::Response& answer, juce::String& presetName)
{
    if (! answer.isDownload() || answer.text.isEmpty())
        return false;
    const auto fileName = juce::File (answer.text).getFileName();
    if (! fileName.endsWith (sampleSuffix))
        return false;
    // Answers can stay in the client's list over several callbacks, so each is remembered by path
    // and time. The same file downloaded again later has a new time and is followed up again.
    if (! handledDownloads.insert (answer.text + "|" + juce::String (answer.time)).second)
        return false;
    // "Kick_sample.flac" gives "Kick".
    presetName = fileName.dropLastCharacters ((int) strlen (sampleSuffix));
    return true;
}

void PackDownloader::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &api)
        return;
    if (api.responses.size() >= 10)
        api.removeOldResponses();

    const auto answers = api.responses;
    for (int i = answers.size(); --i >= 0;)
        if (juce::String name; takeSampleDownload (answers.getReference (i), name))
            api.downloadPreset (name, "SFZ", "User");
}
