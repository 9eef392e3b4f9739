#pragma once

// The client's own download task; only the client's source files see it.
#include "framework/TreeFile.h"
#include "online/API_Adaptor.h"

/** One download on its own thread. The body goes into a temporary sibling of the
    target (never with the target's extension, so no folder walk takes it), which replaces the target only when the whole body arrived with a 2xx status, so a
    target never holds a partial or error page, and an old one survives a failure. A body
    that declares, or streams, more than the task's limit is a failure too. */
class API_Adaptor::FileTask : public juce::URL::DownloadTask,
                              private juce::Thread
{
public:
    FileTask (juce::URL addressToFetch, const juce::File& target, juce::int64 maxBytes, API_Adaptor& client)
        : juce::Thread ("DownloadTask thread"),
          address (std::move (addressToFetch)),
          limit (maxBytes),
          temp (target, temporarySiblingOf (target)),
          owner (client)
    {
        targetLocation = target;
    }

    ~FileTask() override
    {
        signalThreadShouldExit();
        {
            const juce::ScopedLock sl (streamLock);
            if (stream != nullptr)
                stream->cancel();
        }
        waitForThreadToExit (-1);
    }

    void start() { startThread(); }
    /** Unfinished tasks count as downloading. Any thread. */
    bool isDone() const noexcept { return done.load(); }
    /** Reported to the owner (or never to be): the task may go. Any thread. */
    bool isSpent() const noexcept { return spent.load(); }
    /** Written before the thread starts, then only read. */
    const juce::File& target() const noexcept { return targetLocation; }

private:
    void run() override
    {
        const bool ok = fetch();
        if (! ok)
            temp.deleteTemporaryFile();
        error = ! ok;
        finished = true;
        done = true;
        if (! threadShouldExit())
            owner.finished (this, ok);
        spent = true;
    }

    bool fetch()
    {
        auto connection = std::make_unique<juce::WebInputStream> (address, false);
        connection->withConnectionTimeout (connectTimeoutMs).withNumRedirectsToFollow (5);
        {
            // Either the destructor's stop is seen here, or it finds the stream and cuts it.
            const juce::ScopedLock sl (streamLock);
            if (threadShouldExit())
                return false;
            stream = connection.get();
        }
        const bool ok = receive (*connection);
        {
            const juce::ScopedLock sl (streamLock);
            stream = nullptr;
        }
        return ok;
    }

    bool receive (juce::WebInputStream& in)
    {
        if (! in.connect (nullptr))
            return false;
        httpCode = in.getStatusCode();
        if (httpCode < 200 || httpCode > 299)
            return false;
        contentLength = in.getTotalLength();
        if (contentLength > limit)
            return false;

        {
            juce::FileOutputStream out (temp.getFile());
            if (! out.openedOk())
                return false;

            juce::HeapBlock<char> chunk (copyChunk);
            while (! in.isExhausted())
            {
                if (threadShouldExit() || in.isError())
                    return false;
                owner.progress (this, downloaded, contentLength);
                const int got = in.read (chunk.get(), copyChunk);
                if (got < 0 || in.isError())
                    return false;
                if (got == 0)
                    break;
                // A body without a length ends where the server says; this bounds it here.
                if (downloaded + got > limit)
                    return false;
                if (! out.write (chunk.get(), (size_t) got))
                    return false;
                downloaded += got;
            }
            out.flush();
            // A body cut short is no file, whatever the status said.
            if (threadShouldExit() || in.isError() || out.getStatus().failed() || (contentLength >= 0 && downloaded != contentLength))
                return false;
        }
        return temp.overwriteTargetFileWithTemporary();
    }

    static constexpr int connectTimeoutMs = 10000;
    static constexpr int copyChunk = 0x8000;

    const juce::URL address;
    const juce::int64 limit;
    juce::TemporaryFile temp;   // deletes whatever a failed download left
    API_Adaptor& owner;
    juce::CriticalSection streamLock;
    juce::WebInputStream* stream = nullptr;   // guarded by streamLock
    std::atomic<bool> done { false }, spent { false };
};
