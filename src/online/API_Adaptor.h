#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

/** An object's own client of the web service. Requests run on its "API connection"
    thread; a change message, sent on the message thread, tells listeners that an
    answer or a download has arrived. Requests and answers grow here later. */
class API_Adaptor : public juce::ChangeBroadcaster,
                    public juce::Thread
{
public:
    /** One answer of the web service. */
    struct Response
    {
        juce::String path;        // the request path the answer belongs to
        int statusCode = 0;
        juce::var json;
        juce::File downloadedFile;
        bool succeeded = false;
    };

    /** Makes an idle client; its thread starts when a request is queued. */
    API_Adaptor();
    ~API_Adaptor() override;

    /** Asks for the signed-in user's profile. Asynchronous: returns an empty tree and
        the answer reaches the listeners later. Synchronous: returns the answer as a tree. */
    juce::ValueTree get_TW_UserInfo (const juce::String& email, bool synchronous);

    /** True while a download is running. */
    bool isDownloading() const noexcept { return downloading.load(); }

    /** Runs the queued requests. */
    void run() override;

private:
    std::atomic<bool> downloading { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (API_Adaptor)
};

/** The signed-in user's data, shared with the process-wide shared state. Every
    InternalPlugin points it at that tree when it is made. */
extern juce::ValueTree userData;
