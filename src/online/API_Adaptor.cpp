// The client's machinery: the queue and its worker, the restart timer, the response store and
// the crash-log upload.
#include "online/API_Adaptor.h"
#include "online/API_AdaptorFileTask.h"
#include "framework/MySharedData.h"
#include "framework/ProductInfo.h"
#include "framework/globals.h"
#include "online/JsonToJuceReader.h"
#include "online/WebForm.h"

juce::ValueTree userData { "userData" };
std::atomic<bool> uploadingCrash { false };

namespace
{
constexpr int restartIntervalMs = 100;
constexpr int postTimeoutMs = 3000;
constexpr int longPostTimeoutMs = 150000;
constexpr int callTimeoutMs = 5000;
constexpr int crashLogTimeoutMs = 4000;
constexpr juce::uint32 answerLifetimeMs = 5000;

juce::CriticalSection rootLock;
juce::String rootAddress { "https://api.tarnwicksoftware.com/" };
}   // namespace

juce::String webform::userEmail() { return userData.getProperty ("email").toString(); }

//==============================================================================
API_Adaptor::API_Adaptor() : juce::Thread ("API connection")
{
    responses.ensureStorageAllocated (4);
    sendCrashLog();
}

API_Adaptor::~API_Adaptor()
{
    destroying = true;
    stopTimer();
    stopWorker (-1);
    masterReference.clear();

    std::vector<std::unique_ptr<FileTask>> tasks;
    {
        const juce::ScopedLock sl (downloadLock);
        tasks.swap (downloadTasks);
    }
    // Each task cuts its connection and waits for its thread; none is reported any more.
    tasks.clear();
}

juce::String API_Adaptor::getRootAddress()
{
    const juce::ScopedLock sl (rootLock);
    return rootAddress;
}

void API_Adaptor::setRootAddress (const juce::String& root)
{
    const juce::ScopedLock sl (rootLock);
    rootAddress = root.isEmpty() || root.endsWithChar ('/') ? root : root + "/";
}

juce::URL API_Adaptor::endpoint (const juce::String& path) { return juce::URL (getRootAddress() + path); }

//==============================================================================
void API_Adaptor::addRequest (juce::URL url, RequestType type, juce::File file)
{
    if (getRootAddress().isEmpty())
        return;

    const auto text = url.toString (true);
    for (int i = requests.size(); --i >= 0;)
        if (requests[i].url.toString (true) == text)
            return;
    requests.add ({ url, type, file });

    if (isThreadRunning())
        startTimer (restartIntervalMs);
    else
        startWorker();
}

void API_Adaptor::startWorker()
{
    startThread();
    startTimer (restartIntervalMs);
}

bool API_Adaptor::takeFirstRequest (API_Request& request)
{
    const juce::ScopedLock sl (requests.getLock());
    if (requests.isEmpty())
        return false;
    request = requests.getFirst();
    requests.remove (0);
    return true;
}

void API_Adaptor::run()
{
    // Requests waiting behind this one follow in the same run: a restart per request would hold
    // each for a timer tick. The timer still restarts the worker for a request that arrives
    // while it is on its way out.
    API_Request request;
    while (! threadShouldExit() && takeFirstRequest (request))
        if (! handle (request))
            return;
}

bool API_Adaptor::handle (const API_Request& request)
{
    switch (request.type)
    {
        case post:
        case longPost:
        {
            const bool isLong = request.type == longPost;
            longRequestActive = isLong;
            const auto text = sendForm (request.url, isLong ? longPostTimeoutMs : postTimeoutMs, true);
            longRequestActive = false;
            // A connection cut by a stop is no answer.
            if (threadShouldExit())
                return false;
            store (request.url, text);
            break;
        }
        case fileDownload:
            startDownload (request);
            break;
        default:
            break;
    }

    sendChangeMessage();
    return true;
}

juce::String API_Adaptor::sendForm (const juce::URL& url, int connectionTimeoutMs, bool cancellable)
{
    auto stream = webform::makePost (url, connectionTimeoutMs);
    if (! cancellable)
        return webform::exchange (*stream);

    {
        // Either the stop is seen here, or stopWorker finds the connection and cuts it.
        const juce::ScopedLock sl (connectionLock);
        if (threadShouldExit())
            return {};
        openConnection = stream.get();
    }
    const auto text = webform::exchange (*stream);
    {
        const juce::ScopedLock sl (connectionLock);
        openConnection = nullptr;
    }
    return text;
}

void API_Adaptor::cancelConnection()
{
    const juce::ScopedLock sl (connectionLock);
    if (openConnection != nullptr)
        openConnection->cancel();
}

bool API_Adaptor::stopWorker (int timeoutMs)
{
    // JUCE's stopThread kills on time-out, leaving locks held: cut the connection and wait instead.
    signalThreadShouldExit();
    cancelConnection();
    return waitForThreadToExit (timeoutMs);
}

void API_Adaptor::timerCallback()
{
    if (isThreadRunning())
        return;
    stopTimer();
    threadComplete();
}

void API_Adaptor::threadComplete()
{
    if (requests.size() > 0)
        startWorker();
    removeOldResponses();
}

void API_Adaptor_Deleting::threadComplete()
{
    // A request queued while the last one ran is still sent before the client goes.
    if (requests.size() > 0)
        API_Adaptor::threadComplete();
    else
        delete this;
}

API_Adaptor::Response API_Adaptor::makeAPICall (juce::URL url, bool synchronous)
{
    if (getRootAddress().isEmpty())
        return {};

    if (! synchronous)
    {
        addRequest (url, post, {});
        return {};
    }

    auto answer = store (url, sendForm (url, callTimeoutMs, false));
    sendChangeMessage();
    return answer;
}

void API_Adaptor::reset()
{
    responses.clear();
    requests.clear();
}

//==============================================================================
void API_Adaptor::saveResponse (juce::URL url, juce::String text) { store (url, text); }

API_Adaptor::Response API_Adaptor::store (const juce::URL& url, const juce::String& text)
{
    if (destroying || text.startsWith ("file"))
        return {};

    Response answer;
    answer.url = url;
    answer.text = text;
    JsonToJuceReader().ReadJsonSynchronous (text, answer.tree);
    answer.time = juce::Time::getMillisecondCounter();

    const auto address = url.toString (false);
    const juce::ScopedLock sl (responses.getLock());
    responses.removeIf ([&address] (const Response& stored) { return stored.url.toString (false) == address; });
    responses.add (answer);
    return answer;
}

void API_Adaptor::removeOldResponses() { removeOldResponses (juce::Time::getMillisecondCounter()); }

void API_Adaptor::removeOldResponses (juce::uint32 now)
{
    // Unsigned difference: right across the counter's wrap-around.
    responses.removeIf ([now] (const Response& stored) { return (juce::uint32) (now - stored.time) > answerLifetimeMs; });
}

void API_Adaptor::removeResponse (const Response& response)
{
    const auto text = response.url.toString (true);
    responses.removeIf ([&text] (const Response& stored) { return stored.url.toString (true).equalsIgnoreCase (text); });
}

API_Adaptor::Response API_Adaptor::getMostRecentResponseOfType (const juce::URL& url)
{
    const auto address = url.toString (false);
    const juce::ScopedLock sl (responses.getLock());
    for (int i = responses.size(); --i >= 0;)
        if (responses.getReference (i).url.toString (false) == address)
            return responses.getReference (i);
    return {};
}

juce::ValueTree API_Adaptor::getLastTree()
{
    removeOldResponses();
    const juce::ScopedLock sl (responses.getLock());
    return responses.isEmpty() ? juce::ValueTree() : responses.getLast().tree;
}

//==============================================================================
void API_Adaptor::sendCrashLog()
{
    const auto log = appDir.getChildFile ("crashLog");
    if (! log.existsAsFile() || uploadingCrash.exchange (true))
        return;

    const auto email = userData.hasProperty ("email") ? userData.getProperty ("email").toString() : MySharedData::noAccountEmail;
    const auto url = endpoint ("crashlogs/report_crash/")
                         .withParameter ("product_name", productName.startsWith ("TW ") ? productName.substring (3) : productName)
                         .withParameter ("version", juce::String (productVersion, 2))
                         .withParameter ("OS", juce::SystemStats::getOperatingSystemName() + " (64)")
                         .withParameter ("user_email", email);

    juce::WeakReference<API_Adaptor> client (this);
    juce::MessageManager::callAsync ([client, url] {
        // A client gone before this ran leaves the log for the next process.
        if (client.get() == nullptr)
            return;
        const auto crashLog = appDir.getChildFile ("crashLog");
        if (! crashLog.existsAsFile())
            return;
        webform::postAtOnce (url.withFileToUpload ("crash_file", crashLog, "text/plain"), crashLogTimeoutMs);
        crashLog.deleteFile();
    });
}
