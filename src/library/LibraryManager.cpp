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
    apiAdaptor.stopThread (10000);
}

void LibraryManager::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    started = true;
}
