#pragma once

#include "online/SearchParameters.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

/** An object's own client of the web service. Requests go out at once on the caller's thread,
    or through a first-in first-out queue that the client's "API connection" thread works off
    in order; a 100 ms timer on the message thread starts it again for a request that came as
    it ended, and ages the store.
    Downloads run on download tasks of their own, at most 10 at a time. Every answer is kept a
    short while in the response store, one per address, and a change message (message thread)
    tells the owner that answers are waiting there.

    Threads: requests, downloads and store reads from any thread except the audio thread; the
    timer and the change messages on the message thread. The queue lock, the store lock and
    downloadLock are never held together, never across a connection and never while an owner
    is called. */
class API_Adaptor : public juce::ChangeBroadcaster,
                    public juce::ChangeListener,
                    public juce::Thread,
                    public juce::Timer,
                    public juce::URL::DownloadTaskListener
{
public:
    /** What the worker does with a queued request. */
    enum RequestType : int
    {
        post = 1,           // a form POST, 3000 ms to connect; the answer is stored
        fileDownload = 3,   // the download of the address into the request's file
        longPost = 4        // a form POST, 150000 ms to connect; longRequestActive meanwhile
    };

    /** One stored answer, or one finished download. */
    struct Response
    {
        int number = 0;
        /** The answer's body; for a download, the target's full path, empty when it failed. */
        juce::String text;
        juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> object;
        /** The answer read as a tree (JsonToJuceReader); empty when it is not JSON. */
        juce::ValueTree tree { "response" };
        /** The millisecond counter when the answer was stored. */
        juce::uint32 time = 0;
        /** The request with its fields; for a download, the target as a file address. */
        juce::URL url;

        /** True for a finished download: its address is a file address. */
        bool isDownload() const { return url.toString (false).startsWith ("file"); }
        /** True when the answer belongs to a path under the root address. */
        bool isAnswerTo (const juce::String& path) const { return url.toString (false) == getRootAddress() + path; }
    };

    /** One queued request. */
    struct API_Request
    {
        juce::URL url;
        RequestType type = post;
        /** The target of a download; empty otherwise. */
        juce::File file;
    };

    /** Makes an idle client; when a crash log waits on disk, the first client of the process
        sends it later on the message thread. Any thread except the audio thread. */
    API_Adaptor();
    /** Cancels the worker's open connection and the running downloads, then waits for them:
        no thread is killed. Any thread except the audio thread; not the worker's own. */
    ~API_Adaptor() override;

    //==============================================================================
    /** The web service's root address, ending in "/". A process-wide setting. Any thread. */
    static juce::String getRootAddress();
    /** Points every client at another service; an empty text stops all requests. Any thread. */
    static void setRootAddress (const juce::String& root);
    /** The root address followed by a path such as "clip/get_audio_info/". Any thread. */
    static juce::URL endpoint (const juce::String& path);

    //==============================================================================
    // The queue and its worker.

    /** Queues a request; one equal to a request still waiting (address and fields) is dropped.
        Nothing is queued without a root address. Any thread. */
    void addRequest (juce::URL url, RequestType type, juce::File file);
    /** Sends a form request: queued (an empty Response returned at once), or at once on the
        caller's thread with 5000 ms to connect, stored, announced and returned. */
    Response makeAPICall (juce::URL url, bool synchronous);
    /** Drops every stored answer, then every waiting request. Any thread. */
    void reset();

    /** Works off the queued requests in order. The "API connection" thread. */
    void run() override;
    /** Message thread: a restart tick that found the worker idle. Starts it again for a waiting
        request and ages the store. */
    virtual void threadComplete();
    /** Message thread. */
    void timerCallback() override;
    /** Does nothing: owners listen to the client, not the other way round. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    //==============================================================================
    // The response store. Owners copy `responses` on the message thread after a change message.

    juce::Array<Response, juce::CriticalSection> responses;

    /** Stores an answer, replacing any stored answer for the same address. Nothing is stored
        once the client is being destroyed. Any thread. */
    void saveResponse (juce::URL url, juce::String text);
    /** Drops every answer older than 5000 ms. Any thread. */
    void removeOldResponses();
    /** The same, at a given millisecond counter; ages are taken modulo 2^32, so the counter's
        wrap-around does not matter. */
    void removeOldResponses (juce::uint32 now);
    /** Drops every answer whose address and fields equal the given one's, ignoring case. */
    void removeResponse (const Response& response);
    /** The newest answer for the address of `url` (fields not compared), or an empty Response. */
    Response getMostRecentResponseOfType (const juce::URL& url);
    /** Ages the store, then the newest answer's tree; invalid when nothing is left. */
    juce::ValueTree getLastTree();

    //==============================================================================
    // Downloads. Each writes a temporary file beside its target and moves it into place only
    // when the whole body arrived with a 2xx status; a failure leaves any old target alone and
    // is announced with an empty text.

    /** Queues the download of an address into getLocalFileForDownload's file. Any thread. */
    void download (juce::URL address);
    /** Queues the download of an address into a target, unless the target is being downloaded,
        already exists as a file or is no file at all. Any thread. */
    void addDownload (juce::URL address, juce::File target);
    /** The most bytes a download into target may bring, declared or not: the preset reader's
        limit for a preset, else the archive limit (what the volume holds short of the margin
        that unpacking keeps free). Touches only the file system's figures; any thread. */
    static juce::int64 downloadLimitFor (const juce::File& target);
    /** Whether an unfinished download writes the target (ignoring case); with an empty file,
        whether any download is unfinished. Never waits on a connection. Any thread. */
    bool isDownloading (const juce::File& target = {}) const;
    /** Whether a download into the target (ignoring case) waits in the queue or runs. Any thread. */
    bool isDownloadPending (const juce::File& target) const;
    /** Requests waiting in the queue plus downloads not finished yet. Any thread. */
    int getNumOutstandingRequests() const;

    /** A download task's thread: stores the target's file address with its path (empty text
        for a failure) and announces it. */
    void finished (juce::URL::DownloadTask* task, bool success) override;
    /** A download task's thread. */
    void progress (juce::URL::DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength) override;

    /** Where downloadPreset puts a preset: presetDir / product (without a leading "TW ") / pack /
        proper name + ".fx"; an empty file when a level would leave presetDir. Any thread. */
    static juce::File getPresetDownloadFile (const juce::String& presetName, juce::String productName, const juce::String& packName);
    /** presets/download_preset/ into presetDir / product / pack / proper preset name + ".fx";
        each component made legal, never "." or "..". Any thread. */
    void downloadPreset (juce::String presetName, juce::String productName, juce::String packName);
    /** Asks clip/get_audio_info/ at once for a clip's links and downloads its "download_link",
        else its "preview_link". Blocks the caller up to 10000 ms to connect. */
    void downloadAudio (int id, juce::String pack);

    //==============================================================================
    // Account and profile requests.

    /** customer/register/ at once (6000 ms); the answer as a tree "response". */
    static juce::ValueTree customerRegistration (juce::String email, juce::String userName, juce::String password);
    /** registration/get_user_info/ by id, always queued; nothing below id 1. Returns an invalid tree. */
    juce::ValueTree getUserInfo (int userId, bool sync);
    /** registration/get_user_info/ by e-mail: queued (invalid tree), or at once (6000 ms) as a tree "userData". */
    juce::ValueTree get_TW_UserInfo (juce::String userEmail, bool sync);
    /** registration/set_user_info/ at once (3000 ms) with the non-empty properties of `changes`. */
    static void setUserInfo (juce::ValueTree changes);
    /** send_error_email/ at once (5000 ms). */
    static void sendEmail (juce::String subject, juce::String message);

    //==============================================================================
    // Preset, pack and version requests.

    Response getPreset (juce::String productName, juce::String presetName, bool sync);
    Response getPreset (int presetId, bool sync);
    /** Marks the preset with the product version, then sends its non-empty properties (never
        "state") with the file as "preset_file". */
    Response uploadPreset (juce::ValueTree preset, juce::File presetFile, bool sync);
    void getPresetPackInfo (int packId);
    void getPresetPackInfo (juce::String productName, juce::String packName);
    void getAudioPackInfo (int packId);
    void getAllCurrentVersions();

    //==============================================================================
    // Audio-clip requests.

    /** clip/get_audio_info/ by id (0 is an id; nothing below): queued (an empty Response
        returned), or at once (3000 ms) into the store without a change message, the stored
        answer returned: its caller reads its own answer, not whatever came last. */
    Response getClipInfo (int clipId, bool sync);
    /** clip/get_audio_info/ by file name, kept to letters, digits and "_:/=+- .": queued (invalid
        tree), or at once (3000 ms), stored, announced and its tree returned. */
    juce::ValueTree getClipInfoForFilename (juce::String filename, bool sync, juce::String pack);
    /** clip/upload_audio/ at once (40000 ms), stored without a change message; its tree, or an
        invalid tree when nothing was sent. Blocks its caller: never call it on the audio thread
        or on a host's state-saving thread (queue uploadAudioRequest instead). */
    juce::ValueTree uploadAudio (juce::File audioFile, juce::String pack, bool sync);
    /** Queues clip/set_audio_thumbnail/ with the clip's id and the picture as "thumb_file"
        ("image/png"); nothing for an id below 1, a missing picture or one over 20000000 bytes.
        Returns whether it was queued. Any thread but the audio one. */
    bool setAudioThumbnail (int clipId, const juce::File& picture);
    /** The upload request uploadAudio sends; an empty URL when the file is missing, a folder
        or over 200000000 bytes. Pure apart from reading the file's size; any thread. */
    static juce::URL uploadAudioRequest (const juce::File& audioFile, const juce::String& pack);

    //==============================================================================
    // Library searches. Message thread.

    /** The search last started; the search panel also writes its filters and paging here. */
    SearchParameters currentSearch;
    /** Makes `params` the current search and queues its request; `reset` first empties the client. */
    void refreshSearch (SearchParameters params, bool reset);
    /** Asks for the current search's next page, unless it is on its last. */
    void nextPageOfSearchResults();

    //==============================================================================
    /** True while a type-4 request is being sent. */
    std::atomic<bool> longRequestActive { false };
    /** The latest download's progress in percent; 0 after each finished download. */
    std::atomic<int> downloadProgress { 0 };

protected:
    /** The request queue: new requests at the end, the worker takes the first. */
    juce::Array<API_Request, juce::CriticalSection> requests;

private:
    class FileTask;

    /** Posts a form (multipart when it has file parts) and reads the whole answer; empty when
        no connection was made. A cancellable post is the worker's and can be cut by
        cancelConnection. */
    juce::String sendForm (const juce::URL& url, int connectionTimeoutMs, bool cancellable);
    void cancelConnection();
    /** Asks the worker to stop, cuts its open connection and waits up to `timeoutMs`. */
    bool stopWorker (int timeoutMs);
    void startWorker();
    bool takeFirstRequest (API_Request& request);
    /** Sends one request and announces it; false when a stop cut it. */
    bool handle (const API_Request& request);
    /** Stores an answer and returns what it stored (an empty Response when it stored nothing). */
    Response store (const juce::URL& url, const juce::String& text);
    void startDownload (const API_Request& request);
    void sendCrashLog();

    juce::CriticalSection downloadLock;
    std::vector<std::unique_ptr<FileTask>> downloadTasks;   // guarded by downloadLock

    juce::CriticalSection connectionLock;
    juce::WebInputStream* openConnection = nullptr;   // guarded by connectionLock
    std::atomic<bool> destroying { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (API_Adaptor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (API_Adaptor)
};

/** A client that sends its requests and then deletes itself on the message thread, the first
    time its restart timer finds nothing left to do; one still alive at shut-down is deleted
    with the other shut-down objects. Made with new. */
class API_Adaptor_Deleting : public API_Adaptor,
                             public juce::DeletedAtShutdown
{
public:
    void threadComplete() override;
};

/** The signed-in user's data: refers to the shared user-data tree once the first internal
    plug-in is made. Requests read its "email" and "id". */
extern juce::ValueTree userData;

/** True once a client of this process has taken on the crash log left by a crash. */
extern std::atomic<bool> uploadingCrash;
