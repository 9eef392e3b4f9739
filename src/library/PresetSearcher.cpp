#include "library/PresetSearcher.h"
#include "framework/globals.h"

InternalPlugin::PresetSearcher::PresetSearcher (InternalPlugin& owner)
    : juce::Thread ("Preset Searching"), plugin (&owner)
{
}

InternalPlugin::PresetSearcher::~PresetSearcher()
{
    stopTimer();
    signalThreadShouldExit();
    stopThread (3000);
}

void InternalPlugin::PresetSearcher::timerCallback()
{
    auto* owner = plugin.get();
    if (owner == nullptr)
        return;

    if (finished.load())
    {
        stopTimer();
        return;
    }

    if (! isThreadRunning() && owner->isProductProcessor)
    {
        mode = searchMode;
        startThread();
    }
}

void InternalPlugin::PresetSearcher::run()
{
    // The preset lists are filled by the preset library; until it exists a search finds nothing.
    finished = true;
}
