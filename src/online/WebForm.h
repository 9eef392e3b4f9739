#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// How the web client talks HTTP: every request is a form POST (multipart when it carries file
// parts) that follows up to 5 redirections, sends no extra header and is read whole. The
// status is not looked at: whatever body arrives is the service's answer.
namespace webform
{
/** A POST connection, not yet opened. */
inline std::unique_ptr<juce::WebInputStream> makePost (const juce::URL& url, int connectionTimeoutMs)
{
    auto stream = std::make_unique<juce::WebInputStream> (url, true);
    stream->withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (5);
    return stream;
}

/** Opens the connection and reads the whole answer; empty when no connection was made. */
inline juce::String exchange (juce::WebInputStream& stream)
{
    return stream.connect (nullptr) ? stream.readEntireStreamAsString() : juce::String();
}

/** Sends a form at once on the calling thread. */
inline juce::String postAtOnce (const juce::URL& url, int connectionTimeoutMs)
{
    return exchange (*makePost (url, connectionTimeoutMs));
}

/** The signed-in user's e-mail, empty when nobody is signed in. */
juce::String userEmail();
}   // namespace webform
