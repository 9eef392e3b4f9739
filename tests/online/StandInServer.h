#pragma once

#include "online/API_Adaptor.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace testing_helpers
{
/** The web service's stand-in: an HTTP server on 127.0.0.1 that answers the paths it is
    given and records every request it receives. While it lives, every web client of the
    process talks to it. */
class StandInServer : private juce::Thread
{
public:
    /** One request as the server received it. */
    struct Request
    {
        juce::String method, path, headers;
        juce::MemoryBlock body;

        juce::String bodyText() const { return body.toString(); }
        /** A form field, from a URL-encoded or a multipart body. */
        juce::String field (const juce::String& name) const
        {
            if (auto part = findPart (name); part.found)
                return part.content;
            for (const auto& pair : juce::StringArray::fromTokens (bodyText(), "&", {}))
                if (pair.upToFirstOccurrenceOf ("=", false, false) == name)
                    return juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false));
            return {};
        }
        /** True when the request carries the field at all. */
        bool hasField (const juce::String& name) const
        {
            if (findPart (name).found)
                return true;
            for (const auto& pair : juce::StringArray::fromTokens (bodyText(), "&", {}))
                if (pair.upToFirstOccurrenceOf ("=", false, false) == name)
                    return true;
            return false;
        }
        /** The content type of a multipart file part. */
        juce::String partType (const juce::String& name) const { return findPart (name).type; }

    private:
        struct Part
        {
            bool found = false;
            juce::String type, content;
        };
        Part findPart (const juce::String& name) const
        {
            const auto text = bodyText();
            const int at = text.indexOf ("name=\"" + name + "\"");
            if (at < 0)
                return {};
            Part part;
            part.found = true;
            const auto head = text.substring (at, text.indexOf (at, "\r\n\r\n"));
            if (head.contains ("Content-Type:"))
                part.type = head.fromFirstOccurrenceOf ("Content-Type:", false, true).upToFirstOccurrenceOf ("\r\n", false, false).trim();
            const int start = text.indexOf (at, "\r\n\r\n") + 4;
            part.content = text.substring (start, text.indexOf (start, "\r\n--"));
            return part;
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
        listener.close();
        stopThread (5000);
        API_Adaptor::setRootAddress (previousRoot);
    }

    /** The server's address for a path such as "clip/get_audio_info/". */
    juce::String address (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/" + path;
    }

    /** What the server answers on a path: a status and a body. */
    void answer (const juce::String& path, int status, const juce::MemoryBlock& body)
    {
        const juce::ScopedLock sl (lock);
        answers[path] = { status, body };
    }
    void answerJson (const juce::String& path, const juce::String& json) { answer (path, 200, juce::MemoryBlock (json.toRawUTF8(), json.getNumBytesAsUTF8())); }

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

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr || threadShouldExit())
                return;
            serve (*client);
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

    void serve (juce::StreamingSocket& socket)
    {
        Request request;
        juce::String line;
        if (! readLine (socket, line))
            return;
        request.method = line.upToFirstOccurrenceOf (" ", false, false);
        request.path = line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("?", false, false);

        int contentLength = 0;
        while (readLine (socket, line) && line.isNotEmpty())
        {
            request.headers << line << "\n";
            if (line.startsWithIgnoreCase ("Content-Length:"))
                contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
            if (line.startsWithIgnoreCase ("Expect:") && line.containsIgnoreCase ("100-continue"))
                socket.write ("HTTP/1.1 100 Continue\r\n\r\n", 25);
        }

        request.body.setSize ((size_t) contentLength);
        for (int got = 0; got < contentLength;)
        {
            const int n = socket.read (static_cast<char*> (request.body.getData()) + got, contentLength - got, true);
            if (n <= 0)
                break;
            got += n;
        }

        std::pair<int, juce::MemoryBlock> reply { 404, {} };
        {
            const juce::ScopedLock sl (lock);
            received.push_back (request);
            if (auto it = answers.find (request.path.substring (1)); it != answers.end())
                reply = it->second;
        }

        juce::String head;
        head << "HTTP/1.1 " << reply.first << (reply.first == 200 ? " OK" : " Error") << "\r\n"
             << "Content-Length: " << (int) reply.second.getSize() << "\r\n"
             << "Connection: close\r\n\r\n";
        socket.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
        if (reply.second.getSize() > 0)
            socket.write (reply.second.getData(), (int) reply.second.getSize());
    }

    juce::StreamingSocket listener;
    juce::String previousRoot;
    juce::CriticalSection lock;
    std::map<juce::String, std::pair<int, juce::MemoryBlock>> answers;
    std::vector<Request> received;
};
}   // namespace testing_helpers
