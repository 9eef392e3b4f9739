#include "library/LibraryManager.h"

LibraryManager::LibraryManager()
{
    juce::WeakReference<LibraryManager> weakThis (this);
    juce::MessageManager::callAsync ([weakThis]
    {
        if (auto* library = weakThis.get())
            library->start();
    });
}

LibraryManager::~LibraryManager()
{
    masterReference.clear();
}

void LibraryManager::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    started = true;
}

juce::ValueTree LibraryManager::getItemWithPath (const juce::String& path) const
{
    if (path.isEmpty())
        return {};
    for (const auto* tree : { &samplesTree, &tracksTree })
        for (const auto& item : *tree)
            if (item.getProperty ("path").toString() == path || item.getProperty ("audioFile").toString() == path)
                return item;
    return {};
}
