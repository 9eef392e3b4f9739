#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <vector>

/** An object's own client of the web service. Queued requests and downloads run on its
    "API connection" thread, started by the first request; requests sent "at once" run on
    the caller's thread. Every answer is kept until the owner takes it, and a change
    message, delivered on the message thread, tells the owner that answers are waiting.

    Threads: any thread may queue requests or take answers; the queue and the answers sit
    behind one short lock that nobody holds while a connection runs. Never the audio thread. */
class API_Adaptor : public juce::ChangeBroadcaster,
                    public juce::Thread,
                    private juce::AsyncUpdater
{
public:
    /** What the worker does with a queued request. */
    enum RequestType : int
    {
        post = 1,           // a form POST, 3000 ms to connect
        upload = 2,         // a form POST with file parts, 40000 ms to connect
        fileDownload = 3,   // a GET into the request's file
        longPost = 4,       // a form POST, 150000 ms to connect
        audioDownload = 5   // a clip's addresses by a form POST, 10000 ms to connect, then its download
    };

    /** One answer of the web service, or one finished download. */
    struct Response
    {
        /** The request's address with its fields; for a download, the local target as a file address. */
        juce::URL url;
        /** The answer's body; for a download, the target's full path. */
        juce::String text;
        /** The answer read as a tree: an object's values as properties, nested objects and arrays as children. */
        juce::ValueTree tree { "response" };
        /** A connection was made (answers), or the file arrived whole with a 2xx status (downloads). */
        bool succeeded = false;
        juce::Time time;

        bool isDownload() const { return url.toString (false).startsWith ("file"); }
        /** True when the answer belongs to the request path under the root address. */
        bool isAnswerTo (const juce::String& path) const { return url.toString (false) == endpoint (path).toString (false); }
    };

    /** One queued request. */
    struct API_Request
    {
        juce::URL url;
        RequestType type = post;
        juce::File file;
    };

    /** Makes an idle client; its thread starts when a request is queued. */
    API_Adaptor();
    ~API_Adaptor() override;

    //==============================================================================
    /** The web service's root address, ending in "/". A process-wide setting. Any thread. */
    static juce::String getRootAddress();
    /** Points every client at another service; an empty text stops all requests. Any thread. */
    static void setRootAddress (const juce::String& root);
    /** The root address followed by a path such as "clip/get_audio_info/". */
    static juce::URL endpoint (const juce::String& path);

    //==============================================================================
    /** Queues a request for the worker; a request equal to one still waiting is dropped. Any thread. */
    void addRequest (juce::URL url, RequestType type, juce::File file);
    /** Sends a form request, queued or at once on the calling thread; an answer sent at once
        is kept, announced and returned. Nothing is sent without a root address. */
    Response makeAPICall (juce::URL url, bool synchronous, int connectionTimeoutMs = 5000);
    /** The answers kept since the last call, oldest first; the caller now owns them. */
    std::vector<Response> takeResponses();
    /** A copy of the answers kept now, oldest first; they stay kept. Any thread. */
    std::vector<Response> copyResponses();
    /** How many answers are kept. Any thread. */
    int getNumResponses();
    /** Drops every kept answer older than 5000 ms. Any thread. */
    void removeOldResponses();
    /** Drops every kept answer whose address equals the given one's, ignoring case. Any thread. */
    void removeResponse (const Response& response);

    //==============================================================================
    /** The local file for a server address: under the downloads folder at the address's
        sub-path, a preview's full-quality sibling when one is on disk, a preset download
        inside the presets folder. An invalid file when the address would lead outside. */
    static juce::File getLocalFileForDownload (const juce::URL& address);
    /** Queues the download of an address into its local file, unless it is empty, leads
        outside the downloads folder, names a folder or is already on its way. */
    void download (juce::URL address);
    /** True while a download waits or runs. */
    bool isDownloading() const noexcept { return downloadsPending.load() > 0; }

    //==============================================================================
    // Audio-clip requests.

    /** clip/get_audio_info/ by id: sent at once (3000 ms to connect) and returned, or queued. */
    juce::ValueTree getClipInfo (int id, bool sendNow, bool unused = false);
    /** clip/get_audio_info/ by file name, reduced to letters, digits and "_:/=+- .". */
    juce::ValueTree getClipInfoForFilename (juce::String fileName, bool sendNow, juce::String pack);
    /** clip/upload_audio/ of a file as "audio/wav" for the signed-in user. Queued on the worker
        so that no caller waits for it; nothing is sent when the file is missing or nobody is
        signed in. True when the upload was queued. */
    bool uploadAudio (juce::File file, juce::String pack, bool unused = false);
    /** Asks clip/get_audio_info/ for a clip's addresses and downloads its "download_link",
        else its "preview_link". Both run on the worker, so no caller waits for the service. */
    void downloadAudio (int id, juce::String pack, bool unused = false);

    /** An answer's JSON text as a tree (see Response::tree). */
    static juce::ValueTree readAnswer (const juce::String& json);

    /** Asks for the signed-in user's profile. Asynchronous: returns an empty tree and
        the answer reaches the listeners later. Synchronous: returns the answer as a tree. */
    juce::ValueTree get_TW_UserInfo (const juce::String& email, bool synchronous);

    /** Works off the queue. */
    void run() override;

protected:
    /** Message thread, after the worker found its queue empty and ended. */
    virtual void threadComplete();

private:
    void handleAsyncUpdate() override;
    Response send (const juce::URL& url, RequestType type, int connectionTimeoutMs);
    Response fetchToFile (const juce::URL& url, const juce::File& target);
    void keep (Response response);
    bool takeNextRequest (API_Request& request);
    /** Queues the download an answer about a clip names: its full audio, else its preview. */
    void downloadLinkOf (const juce::ValueTree& info);

    juce::CriticalSection lock;
    std::deque<API_Request> requests;    // guarded by lock
    std::vector<Response> responses;     // guarded by lock
    juce::StringArray downloadTargets;   // guarded by lock: targets queued or running
    std::atomic<int> downloadsPending { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (API_Adaptor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (API_Adaptor)
};

/** A client that sends one batch of requests and then deletes itself on the message
    thread; one still alive at shut-down is deleted with the other shut-down objects. */
class API_Adaptor_Deleting : public API_Adaptor,
                             public juce::DeletedAtShutdown
{
protected:
    void threadComplete() override;
};

/** The signed-in user's data, shared with the process-wide shared state. Every
    InternalPlugin points it at that tree when it is made. */
extern juce::ValueTree userData;
