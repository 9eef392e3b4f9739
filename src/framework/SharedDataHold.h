#pragma once

#include <juce_core/juce_core.h>
#include <memory>

class MySharedData;

/** Keeps the shared state alive for as long as the object that derives from it, and lets it go
    on the message thread. The shared state owns broadcasters, timers and web clients whose
    callbacks run on that thread: were the last holder to go on a host thread, one of them could
    be running while it is deleted. Derive from it first, so that every other holder inside the
    object has gone when it lets go. Without a message loop to post to, it lets go where it is. */
class SharedDataHold
{
protected:
    SharedDataHold();
    ~SharedDataHold();

private:
    std::shared_ptr<juce::SharedResourcePointer<MySharedData>> hold;

    JUCE_DECLARE_NON_COPYABLE (SharedDataHold)
};
