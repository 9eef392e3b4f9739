#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// How the web client talks HTTP: every request is a form POST (multipart when it carries file
// parts) that follows up to 5 redirections, sends no extra header and is read whole, up to
// maxAnswerBytes. The status is not looked at: whatever body arrives is the service's answer.
namespace webform
{
/** Every answer is held and parsed whole as JSON; none of the service's comes near this size,
    so a larger one is a failed request, refused as soon as it is declared or read that far. */
constexpr juce::int64 maxAnswerBytes = 8 * 1024 * 1024;

/** A POST connection, not yet opened. */
inline std::unique_ptr<juce::WebInputStream> makePost (const juce::URL& url, int connectionTimeoutMs)
{
    auto stream = std::make_unique<juce::WebInputStream> (url, true);
    stream->withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (5);
    return stream;
}

/** Opens the connection and reads the whole answer; empty when no connection was made or the
    answer is longer than maxAnswerBytes. */
inline juce::String exchange (juce::WebInputStream& stream)
{
    if (! stream.connect (nullptr) || stream.getTotalLength() > maxAnswerBytes)
        return {};

    juce::MemoryOutputStream answer;
    juce::HeapBlock<char> chunk (0x8000);
    for (;;)
    {
        const int got = stream.read (chunk.get(), 0x8000);
        if (got <= 0)
            break;
        if ((juce::int64) answer.getDataSize() + got > maxAnswerBytes)
            return {};
        answer.write (chunk.get(), (size_t) got);
    }
    return answer.toString();
}

/** Sends a form at once on the calling thread. */
inline juce::String postAtOnce (const juce::URL& url, int connectionTimeoutMs)
{
    return exchange (*makePost (url, connectionTimeoutMs));
}

/** The signed-in user's e-mail, empty when nobody is signed in. */
juce::String userEmail();
}   // namespace webform
