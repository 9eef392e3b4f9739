/*
 * Talks to the web service for its owner: the calls build an address, addRequest or download
 * queues it, and one worker thread sends the queue in order. The worker stores an answer under the
 * lock and then sends a change message, after which takeResponses or copyResponses can fetch it;
 * makeAPICall can send on the caller's thread instead. When the queue runs dry the worker ends and
 * triggers an async update, so that threadComplete can restart it for a late request. Queue,
 * answers and downloadTargets share one lock, which is released before a connection is opened.
 */
#include "online/API_Adaptor.h"
#include "online/ProperName.h"
#include "framework/globals.h"
#include <algorithm>

juce::ValueTree userData { "userData" };

namespace
{
// These limits cover making the connection, not reading the whole answer.
constexpr int postTimeoutMs = 3000;
constexpr int uploadTimeoutMs = 40000;
constexpr int longPostTimeoutMs = 150000;
constexpr int downloadTimeoutMs = 10000;
constexpr int clipInfoTimeoutMs = 3000;
constexpr int audioInfoTimeoutMs = 10000;
constexpr int copyChunk = 65536;

const char* const clipInfoPath = "clip/get_audio_info/";
const char* const uploadPath = "clip/upload_audio/";
const char* const presetDownloadPath = "presets/download_preset/";

// Guards rootAddress, which all clients share and any thread may replace.
juce::CriticalSection rootLock;
juce::String rootAddress { "https://api.tarnwicksoftware.com/" };

/** A connection that follows up to 5 redirections; null when none could be made. */
std::unique_ptr<juce::InputStream> open (const juce::URL& url, juce::URL::ParameterHandling handling, int timeoutMs, int& status)
{
    return url.createInputStream (
        juce::URL::InputStreamOptions (handling).withConnectionTimeoutMs (timeoutMs).withNumRedirectsToFollow (5).withStatusCode (&status));
}

juce::String userEmail() { return userData.getProperty ("email").toString(); }

/** One path component from a server: legal, and never a step out of its folder. */
bool isSafeComponent (const juce::String& part)
{
    // Legalising strips characters such as ':' and '/', so "a:b" becomes "ab", differs from the
    // part and is refused rather than quietly renamed.
    return part.isNotEmpty() && part != "." && part != ".." && juce::File::createLegalFileName (part) == part;
}

// Plain values become properties, nested objects and arrays become children named after their key,
// and array elements become children named "item". {"id":7,"clips":[{"id":1}]} gives the property
// id = 7 and a child "clips" holding one "item" with id = 1. A value that is neither object nor
// array adds nothing.
void addJsonTo (juce::ValueTree& tree, const juce::var& value)
{
    if (auto* object = value.getDynamicObject())
    {
        for (const auto& entry : object->getProperties())
        {
            if (entry.value.isObject() || entry.value.isArray())
            {
                juce::ValueTree child (entry.name);
                addJsonTo (child, entry.value);
                tree.appendChild (child, nullptr);
            }
            else
            {
                tree.setProperty (entry.name, entry.value, nullptr);
            }
        }
    }
    else if (auto* array = value.getArray())
    {
        for (const auto& item : *array)
        {
            juce::ValueTree child ("item");
            addJsonTo (child, item);
            tree.appendChild (child, nullptr);
        }
    }
}
}   // namespace

//==============================================================================
API_Adaptor::API_Adaptor() : juce::Thread ("API connection") {}

API_Adaptor::~API_Adaptor()
{
    cancelPendingUpdate();
    // Weak references to this client turn null before the wait for the worker begins.
    masterReference.clear();
    signalThreadShouldExit();
    stopThread (10000);
}

juce::String API_Adaptor::getRootAddress()
{
    const juce::ScopedLock sl (rootLock);
    return rootAddress;
}

void API_Adaptor::setRootAddress (const juce::String& root)
{
    const juce::ScopedLock sl (rootLock);
    // A missing final "/" is added because endpoint joins root and path without one. An empty root
    // stays empty: that is the value the senders test for to send nothing.
    rootAddress = root.isEmpty() || root.endsWithChar ('/') ? root : root + "/";
}

juce::URL API_Adaptor::endpoint (const juce::String& path) { return juce::URL (getRootAddress() + path); }

//==============================================================================
void API_Adaptor::addRequest (juce::URL url, RequestType type, juce::File file)
{
    if (getRootAddress().isEmpty())
        return;

    // The text includes the parameters, so the same path with another id counts as a different
    // request.
    const auto text = url.toString (true);
    {
        const juce::ScopedLock sl (lock);
        // Compares with waiting requests only: the one being sent has left the queue, so an equal
        // one can be queued behind it.
        for (const auto& waiting : requests)
            if (waiting.type == type && waiting.url.toString (true) == text)
                return;
        requests.push_back ({ url, type, file });
    }

    if (! isThreadRunning())
        startThread();
}

bool API_Adaptor::takeNextRequest (API_Request& request)
{
    const juce::ScopedLock sl (lock);
    if (requests.empty())
        return false;
    // Moved out and removed under one lock, so a request is handed out once.
    request = std::move (requests.front());
    requests.pop_front();
    return true;
}

void API_Adaptor::run()
{
    API_Request request;
    // The stop is tested before a request is taken, so whatever is still waiting then stays in the
    // queue.
    while (! threadShouldExit() && takeNextRequest (request))
    {
        switch (request.type)
        {
            case post: keep (send (request.url, request.type, postTimeoutMs)); break;
            case upload: keep (send (request.url, request.type, uploadTimeoutMs)); break;
            case longPost: keep (send (request.url, request.type, longPostTimeoutMs)); break;
            case audioDownload:
            {
                auto answer = send (request.url, request.type, audioInfoTimeoutMs);
                // Must come before the move, which gives the tree away. The link it finds is
                // queued as a fileDownload, which this same loop takes up later.
                downloadLinkOf (answer.tree);
                keep (std::move (answer));
                break;
            }
            case fileDownload:
            {
                auto answer = fetchToFile (request.url, request.file);
                {
                    const juce::ScopedLock sl (lock);
                    // Released on failure too, and before the answer is stored: an owner that
                    // reacts to the answer can ask for the same target again.
                    downloadTargets.removeString (request.file.getFullPathName());
                }
                --downloadsPending;
                keep (std::move (answer));
                break;
            }
        }
        // On a stop the answer stays stored, but no change message goes out for it.
        if (threadShouldExit())
            return;
        sendChangeMessage();
    }
    // A thread cannot restart itself, so the look for late requests is left to the message thread.
    triggerAsyncUpdate();
}

void API_Adaptor::handleAsyncUpdate() { threadComplete(); }

void API_Adaptor::threadComplete()
{
    // The worker asked for this on its way out; it is gone in a moment.
    waitForThreadToExit (1000);

    bool waiting = false;
    {
        const juce::ScopedLock sl (lock);
        waiting = ! requests.empty();
    }
    // A request queued while the worker was on its way out is left to this restart.
    if (waiting && ! isThreadRunning())
        startThread();
}

void API_Adaptor_Deleting::threadComplete()
{
    // The base call comes first because it may restart the worker for waiting requests. The object
    // goes only when no worker runs, and the delete stays last since nothing may use the object
    // afterwards.
    API_Adaptor::threadComplete();
    if (! isThreadRunning())
        delete this;
}

//==============================================================================
API_Adaptor::Response API_Adaptor::send (const juce::URL& url, RequestType, int connectionTimeoutMs)
{
    Response answer;
    answer.url = url;
    // Taken before connecting, so the age that removeOldResponses checks includes the time spent
    // waiting for the server.
    answer.time = juce::Time::getCurrentTime();

    int status = 0;
    // The parameters travel in the request body, not in the address.
    auto stream = open (url, juce::URL::ParameterHandling::inPostData, connectionTimeoutMs, status);
    if (stream != nullptr)
    {
        answer.text = stream->readEntireStreamAsString();
        answer.tree = readAnswer (answer.text);
        // Means that a connection was made and read; the HTTP status plays no part here.
        answer.succeeded = true;
    }
    return answer;
}

API_Adaptor::Response API_Adaptor::fetchToFile (const juce::URL& url, const juce::File& target)
{
    Response answer;
    // The answer carries the target as a file address instead of the remote one. Address and path
    // are filled in before anything can fail, so succeeded alone tells whether the file arrived.
    answer.url = juce::URL (target);
    answer.text = target.getFullPathName();
    answer.time = juce::Time::getCurrentTime();

    int status = 0;
    auto stream = open (url, juce::URL::ParameterHandling::inAddress, downloadTimeoutMs, status);
    // Without the 2xx test, the body of an error page such as a 404 would be stored as the file.
    if (stream == nullptr || status < 200 || status > 299)
        return answer;

    // The target only ever holds a whole file: the bytes go to a temporary sibling first.
    juce::TemporaryFile temp (target);
    {
        // The inner scope closes the stream before the temporary file is moved, as an open file
        // can block the move on some platforms. On an early return the TemporaryFile deletes what
        // was written.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return answer;

        juce::HeapBlock<char> chunk (copyChunk);
        while (! stream->isExhausted())
        {
            // Tested before each read of at most 65536 bytes, so a stop is noticed between reads
            // but not during one.
            if (threadShouldExit())
                return answer;
            const auto got = stream->read (chunk.get(), copyChunk);
            if (got < 0)
                return answer;
            // Ends the loop when a stream delivers nothing without reporting its end; the length
            // test below then decides whether the file is whole.
            if (got == 0)
                break;
            if (! out.write (chunk.get(), (size_t) got))
                return answer;
        }
        // The length is -1 when the server gave none, and then it is not compared. With 100000
        // expected, 65536 + 34464 bytes pass, while a connection that ends after the first 65536
        // is refused. The flush comes first so that a failed write of buffered bytes shows in the
        // status.
        const auto expected = stream->getTotalLength();
        out.flush();
        if (out.getStatus().failed() || (expected >= 0 && out.getPosition() != expected))
            return answer;
    }

    answer.succeeded = temp.overwriteTargetFileWithTemporary();
    return answer;
}

void API_Adaptor::keep (Response response)
{
    const juce::ScopedLock sl (lock);
    responses.push_back (std::move (response));
}

std::vector<API_Adaptor::Response> API_Adaptor::takeResponses()
{
    const juce::ScopedLock sl (lock);
    // Leaves the store empty, so an answer taken here is not seen by a later caller.
    return std::exchange (responses, {});
}

std::vector<API_Adaptor::Response> API_Adaptor::copyResponses()
{
    const juce::ScopedLock sl (lock);
    // The list is copied, but a copied ValueTree still refers to the same node: changing an
    // answer's tree changes the stored one too.
    return responses;
}

int API_Adaptor::getNumResponses()
{
    const juce::ScopedLock sl (lock);
    return (int) responses.size();
}

void API_Adaptor::removeOldResponses()
{
    // With the clock at 20000 ms the limit is 15000: an answer from 14999 goes, one from 15000
    // stays.
    const auto oldest = juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (5000);
    const juce::ScopedLock sl (lock);
    responses.erase (std::remove_if (responses.begin(), responses.end(), [&] (const Response& r) { return r.time < oldest; }),
                     responses.end());
}

void API_Adaptor::removeResponse (const Response& response)
{
    // Parameters count in the comparison, and every stored answer with this address goes, not just
    // the one passed in.
    const auto address = response.url.toString (true);
    const juce::ScopedLock sl (lock);
    responses.erase (std::remove_if (responses.begin(), responses.end(),
                                     [&] (const Response& r) { return r.url.toString (true).equalsIgnoreCase (address); }),
                     responses.end());
}

API_Adaptor::Response API_Adaptor::makeAPICall (juce::URL url, bool synchronous, int connectionTimeoutMs)
{
    if (getRootAddress().isEmpty())
        return {};

    if (! synchronous)
    {
        // connectionTimeoutMs has no effect on this path: the worker applies postTimeoutMs. The
        // empty Response means "queued", and the answer turns up in the store.
        addRequest (url, post, {});
        return {};
    }

    // Bypasses the queue and blocks the caller, so it can overtake requests that are still
    // waiting.
    auto answer = send (url, post, connectionTimeoutMs);
    keep (answer);
    sendChangeMessage();
    return answer;
}

//==============================================================================
juce::File API_Adaptor::getLocalFileForDownload (const juce::URL& address)
{
    // Compared without parameters, since these name the preset and differ from one download to the
    // next.
    if (address.toString (false) == endpoint (presetDownloadPath).toString (false))
    {
        const auto value = [&address] (const char* key) {
            const int at = address.getParameterNames().indexOf (key);
            // A missing parameter gives an empty text, which isSafeComponent refuses below, so no
            // file is returned.
            return at >= 0 ? address.getParameterValues()[at] : juce::String();
        };
        // Here names are cleaned rather than refused: product "Pad:One" becomes the folder
        // "PadOne". The test that follows still catches an empty name, "." and "..".
        const auto product = juce::File::createLegalFileName (value ("product_name"));
        const auto name = juce::File::createLegalFileName (value ("preset_name"));
        if (! isSafeComponent (product) || ! isSafeComponent (name))
            return {};
        return presetDir.getChildFile (product).getChildFile (name + ".fx");
    }

    // The sub-path comes from a server: every step must stay inside the downloads folder.
    auto subPath = juce::URL::removeEscapeChars (address.getSubPath (false).replaceCharacter ('\\', '/'));
    // The added "/" lets the replacement match a first folder as well: "5462/a.wav" becomes
    // "/5462/a.wav" and then "/1/a.wav". Escapes are decoded before the split, so the parts are
    // tested as they will be used on disk.
    subPath = ("/" + subPath).replace ("/5462/", "/1/");

    auto file = downloadDirectory;
    for (const auto& part : juce::StringArray::fromTokens (subPath, "/", {}))
    {
        // Leading and doubled slashes produce empty parts, which are skipped.
        if (part.isEmpty())
            continue;
        if (! isSafeComponent (part))
            return {};
        file = file.getChildFile (part);
    }
    // An address without a path ends at the downloads folder itself, which is no file to write.
    if (file == downloadDirectory || ! file.isAChildOf (downloadDirectory))
        return {};

    if (! file.getFullPathName().endsWith ("_p.mp3"))
        return file;

    // A preview gives way to its full-quality sibling when that is already on disk.
    const auto name = file.getFileNameWithoutExtension();
    // "kick_p" loses its last two characters, and "kick" is tried with the endings in the order of
    // audio_exts; the first file found wins.
    const auto base = name.dropLastCharacters (2);
    for (const auto& ext : audio_exts)
        if (const auto full = file.getSiblingFile (base + ext); full.existsAsFile())
            return full;
    return file;
}

void API_Adaptor::download (juce::URL address)
{
    if (address.isEmpty() || getRootAddress().isEmpty())
        return;

    const auto target = getLocalFileForDownload (address);
    if (target == juce::File() || target.isDirectory())
        return;

    {
        const juce::ScopedLock sl (lock);
        // Test and entry happen under one lock, so two threads cannot both queue the same target.
        // The file is compared, not the address: two addresses that lead to one file give one
        // download.
        if (downloadTargets.contains (target.getFullPathName()))
            return;
        downloadTargets.add (target.getFullPathName());
        requests.push_back ({ address, fileDownload, target });
        ++downloadsPending;
    }
    target.getParentDirectory().createDirectory();

    if (! isThreadRunning())
        startThread();
}

//==============================================================================
juce::ValueTree API_Adaptor::getClipInfo (int id, bool sendNow, bool)
{
    const auto url = endpoint (clipInfoPath).withParameter ("id", juce::String (id)).withParameter ("email", userEmail());
    // Sent now, the caller waits and gets the answer's tree; queued, it gets an invalid tree at
    // once and finds the answer in the store.
    if (sendNow)
        return makeAPICall (url, true, clipInfoTimeoutMs).tree;
    addRequest (url, post, {});
    return {};
}

juce::ValueTree API_Adaptor::getClipInfoForFilename (juce::String fileName, bool sendNow, juce::String pack)
{
    // Characters outside this set are dropped, not replaced: "Kick#1 (loud).wav" is asked for as
    // "Kick1 loud.wav".
    const auto name = fileName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:/=+- .");
    const auto url = endpoint (clipInfoPath).withParameter ("pack", pack).withParameter ("email", userEmail()).withParameter ("filename", name);
    if (sendNow)
        return makeAPICall (url, true, clipInfoTimeoutMs).tree;
    addRequest (url, post, {});
    return {};
}

bool API_Adaptor::uploadAudio (juce::File file, juce::String pack, bool)
{
    // -1 stands for a user without an id, for whom nothing is uploaded.
    const int userId = (int) userData.getProperty ("id", -1);
    if (! file.existsAsFile() || userId == -1 || getRootAddress().isEmpty())
        return false;

    // The URL refers to the file, which is read when the worker sends it, so the file has to stay
    // in place until then.
    const auto url = endpoint (uploadPath)
                         .withParameter ("user_id", juce::String (userId))
                         .withParameter ("title", toProperName (file.getFileNameWithoutExtension()))
                         .withParameter ("pack", pack)
                         .withFileToUpload ("audio_file", file, "audio/wav");
    addRequest (url, upload, {});
    // Says that the request was handed to the queue, not that the upload succeeded.
    return true;
}

void API_Adaptor::downloadAudio (int id, juce::String pack, bool)
{
    // This asks for the clip's details only; the audio follows as a second request once the worker
    // has read the link.
    addRequest (endpoint (clipInfoPath).withParameter ("id", juce::String (id)).withParameter ("email", userEmail()).withParameter ("pack", pack),
                audioDownload,
                {});
}

void API_Adaptor::downloadLinkOf (const juce::ValueTree& info)
{
    auto link = info.getProperty ("download_link").toString();
    // The preview is used only when there is no full link; with neither, nothing is downloaded.
    if (link.isEmpty())
        link = info.getProperty ("preview_link").toString();
    if (link.isNotEmpty())
        download (juce::URL (link));
}

juce::ValueTree API_Adaptor::readAnswer (const juce::String& json)
{
    juce::ValueTree tree ("response");
    // Text that is not JSON parses to a void value and adds nothing, so the result is a valid but
    // empty "response" tree.
    addJsonTo (tree, juce::JSON::parse (json));
    return tree;
}

juce::ValueTree API_Adaptor::get_TW_UserInfo (const juce::String&, bool)
{
    return {};
}
