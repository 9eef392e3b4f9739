#pragma once

#include "online/API_Adaptor.h"

/** What an owner does with its client at each change message: drops the old answers once 10
    or more are held, then copies the store as a whole (under the store's lock), so that it
    works on the copy without holding the lock. Message thread. */
inline juce::Array<API_Adaptor::Response, juce::CriticalSection> copyStoredAnswers (API_Adaptor& client)
{
    if (client.responses.size() >= 10)
        client.removeOldResponses();
    return client.responses;
}
