#include "framework/SharedDataHold.h"
#include "framework/MySharedData.h"

SharedDataHold::SharedDataHold()
    : hold (std::make_shared<juce::SharedResourcePointer<MySharedData>>())
{
}

SharedDataHold::~SharedDataHold()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
        return;

    // The queue owns the posted call and deletes it on the message thread once it has run.
    // A post that fails deletes it here, and the hold goes here as it would have without it.
    juce::MessageManager::callAsync ([keep = std::move (hold)] {});
}
