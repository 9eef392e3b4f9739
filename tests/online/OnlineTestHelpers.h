#pragma once

#include "../TestHelpers.h"
#include "online/API_Adaptor.h"

#include <vector>

namespace testing_helpers
{
/** Counts a client's change messages and copies the store at each, as owners do. */
struct ClientListener : juce::ChangeListener
{
    explicit ClientListener (API_Adaptor& c) : client (c), watched (&c) { client.addChangeListener (this); }
    // A test may delete the client first.
    ~ClientListener() override
    {
        if (auto* c = watched.get())
            c->removeChangeListener (this);
    }
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++messages;
        const auto stored = client.responses;
        for (const auto& r : stored)
        {
            client.removeResponse (r);
            answers.push_back (r);
        }
    }
    API_Adaptor& client;
    juce::WeakReference<API_Adaptor> watched;
    int messages = 0;
    std::vector<API_Adaptor::Response> answers;
};

/** Swaps in a user-data tree of the test's own for the duration of a scope. */
struct SignedInAs
{
    explicit SignedInAs (const juce::String& email, int id = -1)
    {
        if (email.isNotEmpty())
            userData.setProperty ("email", email, nullptr);
        if (id != -1)
            userData.setProperty ("id", id, nullptr);
    }
    ~SignedInAs() { userData = saved; }
    juce::ValueTree saved { std::exchange (userData, juce::ValueTree ("userData")) };
};
}   // namespace testing_helpers
