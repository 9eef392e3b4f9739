#pragma once

#include "online/API_Adaptor.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace testing_helpers
{
/** The web service's stand-in: an HTTP server on 127.0.0.1 that answers what each test scripts
    for a path and records every request it receives, its form fields in order and its file
    parts. Each connection is served on its own thread, so slow answers overlap as they do on the
    real service. While it lives, every web client of the process talks to it. */
class StandInServer : private juce::Thread
{
public:
    /** What the server does with a request on one path. */
    struct Reply
    {
        int status = 200;
        juce::MemoryBlock body;
        /** Waits this long before answering. */
        int delayMs = 0;
        /** Never answers, until the server goes. */
        bool hang = false;
        /** Announces this many bytes more than it sends, then closes: a cut body. */
        int missingBytes = 0;
        /** Sends this many blanks after the body, made as they go out, so that a huge answer
            costs the server no memory. */
        juce::int64 paddingBytes = 0;
        /** Sends no length: the body ends when the server closes. */
        bool undeclaredLength = false;
    };

    /** One file part of a multipart request. */
    struct FilePart
    {
        juce::String name, fileName, type;
        juce::int64 size = 0;
    };

    /** One request as the server received it. */
    struct Request
    {
        juce::String method, path, headers;
        /** The body, kept up to 4 MB; bodySize counts all of it. */
        juce::MemoryBlock body;
        juce::int64 bodySize = 0;
        /** The plain form fields, in the order they were sent. */
        juce::StringPairArray fields;
        juce::StringArray fieldOrder;
        std::vector<FilePart> files;

        juce::String bodyText() const { return body.toString(); }
        juce::String field (const juce::String& name) const { return fields[name]; }
        bool hasField (const juce::String& name) const { return fieldOrder.contains (name); }
        /** The content type of a file part. */
        juce::String partType (const juce::String& name) const
        {
            for (const auto& f : files)
                if (f.name == name)
                    return f.type;
            return {};
        }
        /** "name=value" for each plain field, in order, joined by "&" (values unescaped). */
        juce::String fieldList() const
        {
            juce::StringArray list;
            for (const auto& name : fieldOrder)
                list.add (name + "=" + fields[name]);
            return list.joinIntoString ("&");
        }
    };

    StandInServer() : juce::Thread ("stand-in server")
    {
        listener.createListener (0, "127.0.0.1");
        previousRoot = API_Adaptor::getRootAddress();
        API_Adaptor::setRootAddress (address (""));
        startThread();
    }

    ~StandInServer() override
    {
        signalThreadShouldExit();
        release.signal();
        listener.close();
        stopThread (5000);
        for (auto& t : connections)
            t.join();
        API_Adaptor::setRootAddress (previousRoot);
    }

    /** The server's address for a path such as "clip/get_audio_info/". */
    juce::String address (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/" + path;
    }

    void answer (const juce::String& path, Reply reply)
    {
        const juce::ScopedLock sl (lock);
        answers[path] = std::move (reply);
    }
    void answer (const juce::String& path, int status, const juce::MemoryBlock& body)
    {
        Reply reply;
        reply.status = status;
        reply.body = body;
        answer (path, std::move (reply));
    }
    void answerJson (const juce::String& path, const juce::String& json)
    {
        answer (path, 200, juce::MemoryBlock (json.toRawUTF8(), json.getNumBytesAsUTF8()));
    }

    /** The requests received on a path so far, oldest first. */
    std::vector<Request> requestsTo (const juce::String& path) const
    {
        const juce::ScopedLock sl (lock);
        std::vector<Request> found;
        for (const auto& r : received)
            if (r.path == "/" + path)
                found.push_back (r);
        return found;
    }

    /** Every request received so far. */
    std::vector<Request> allRequests() const
    {
        const juce::ScopedLock sl (lock);
        return received;
    }

    /** The most requests that were being answered at one time. */
    int mostAtOnce() const { return peak.load(); }

private:
    static constexpr juce::int64 keptBody = 4 * 1024 * 1024;

    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr || threadShouldExit())
                return;
            connections.emplace_back ([this, socket = std::shared_ptr<juce::StreamingSocket> (std::move (client))] {
                const int now = ++active;
                for (int seen = peak.load(); now > seen && ! peak.compare_exchange_weak (seen, now);)
                {
                }
                serve (*socket);
                --active;
            });
        }
    }

    static bool readLine (juce::StreamingSocket& socket, juce::String& line)
    {
        line.clear();
        char c = 0;
        while (socket.read (&c, 1, true) == 1)
        {
            if (c == '\n')
                return true;
            if (c != '\r')
                line += c;
        }
        return false;
    }

    static void readForm (Request& request)
    {
        const auto contentType = request.headers.fromFirstOccurrenceOf ("Content-Type:", false, true).upToFirstOccurrenceOf ("\n", false, false).trim();
        if (! contentType.containsIgnoreCase ("multipart/form-data"))
        {
            for (const auto& pair : juce::StringArray::fromTokens (request.bodyText(), "&", {}))
            {
                const auto name = juce::URL::removeEscapeChars (pair.upToFirstOccurrenceOf ("=", false, false));
                request.fieldOrder.add (name);
                request.fields.set (name, juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false)));
            }
            return;
        }

        // Parts are read from the bytes, so binary file contents do not disturb the search.
        const auto boundary = "--" + contentType.fromFirstOccurrenceOf ("boundary=", false, true).trim();
        const auto* data = static_cast<const char*> (request.body.getData());
        const auto size = (juce::int64) request.body.getSize();
        const auto find = [&] (const juce::String& what, juce::int64 from) -> juce::int64 {
            const auto n = (juce::int64) what.getNumBytesAsUTF8();
            for (auto i = from; i + n <= size; ++i)
                if (std::memcmp (data + i, what.toRawUTF8(), (size_t) n) == 0)
                    return i;
            return -1;
        };

        for (auto at = find (boundary, 0); at >= 0;)
        {
            const auto headStart = at + (juce::int64) boundary.getNumBytesAsUTF8() + 2;
            const auto headEnd = find ("\r\n\r\n", headStart);
            if (headEnd < 0)
                break;
            const juce::String head (data + headStart, (size_t) (headEnd - headStart));
            const auto contentStart = headEnd + 4;
            auto next = find ("\r\n" + boundary, contentStart);
            // A body kept only in part: the last part runs to the closing boundary.
            const auto contentSize = next >= 0 ? next - contentStart : request.bodySize - contentStart - (juce::int64) (boundary.getNumBytesAsUTF8() + 6);

            const auto name = head.fromFirstOccurrenceOf ("name=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            if (head.contains ("filename=\""))
            {
                FilePart part;
                part.name = name;
                part.fileName = head.fromFirstOccurrenceOf ("filename=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
                part.type = head.fromFirstOccurrenceOf ("Content-Type:", false, true).upToFirstOccurrenceOf ("\r\n", false, false).trim();
                part.size = contentSize;
                request.files.push_back (part);
            }
            else
            {
                request.fieldOrder.add (name);
                request.fields.set (name, juce::String::fromUTF8 (data + contentStart, (int) contentSize));
            }
            at = next >= 0 ? next + 2 : -1;
        }
    }

    void serve (juce::StreamingSocket& socket)
    {
        Request request;
        juce::String line;
        if (! readLine (socket, line))
            return;
        request.method = line.upToFirstOccurrenceOf (" ", false, false);
        request.path = line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("?", false, false);

        juce::int64 contentLength = 0;
        while (readLine (socket, line) && line.isNotEmpty())
        {
            request.headers << line << "\n";
            if (line.startsWithIgnoreCase ("Content-Length:"))
                contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            if (line.startsWithIgnoreCase ("Expect:") && line.containsIgnoreCase ("100-continue"))
                socket.write ("HTTP/1.1 100 Continue\r\n\r\n", 25);
        }

        request.body.setSize ((size_t) juce::jmin (contentLength, keptBody));
        juce::HeapBlock<char> chunk (65536);
        for (juce::int64 got = 0; got < contentLength;)
        {
            const int n = socket.read (chunk.get(), (int) juce::jmin ((juce::int64) 65536, contentLength - got), true);
            if (n <= 0)
                break;
            if (got < keptBody)
                request.body.copyFrom (chunk.get(), (size_t) got, (size_t) juce::jmin ((juce::int64) n, keptBody - got));
            got += n;
            request.bodySize = got;
        }
        readForm (request);

        Reply reply;
        reply.status = 404;
        {
            const juce::ScopedLock sl (lock);
            received.push_back (request);
            if (auto it = answers.find (request.path.substring (1)); it != answers.end())
                reply = it->second;
        }

        if (reply.hang)
        {
            release.wait (-1);
            return;
        }
        if (reply.delayMs > 0 && release.wait (reply.delayMs))
            return;

        juce::String head;
        head << "HTTP/1.1 " << reply.status << (reply.status == 200 ? " OK" : " Error") << "\r\n";
        if (! reply.undeclaredLength)
            head << "Content-Length: " << (juce::int64) reply.body.getSize() + reply.paddingBytes + reply.missingBytes << "\r\n";
        head << "Connection: close\r\n\r\n";
        socket.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
        if (reply.body.getSize() > 0)
            socket.write (reply.body.getData(), (int) reply.body.getSize());

        juce::HeapBlock<char> blanks (65536);
        std::memset (blanks.get(), ' ', 65536);
        for (juce::int64 sent = 0; sent < reply.paddingBytes && ! threadShouldExit();)
        {
            const int n = (int) juce::jmin ((juce::int64) 65536, reply.paddingBytes - sent);
            if (socket.write (blanks.get(), n) != n)
                break;   // the client hung up
            sent += n;
        }
    }

    juce::StreamingSocket listener;
    juce::String previousRoot;
    juce::CriticalSection lock;
    std::map<juce::String, Reply> answers;
    std::vector<Request> received;
    std::vector<std::thread> connections;   // only the accepting thread adds, the destructor joins after it ended
    juce::WaitableEvent release { true };
    std::atomic<int> active { 0 }, peak { 0 };
};
}   // namespace testing_helpers
