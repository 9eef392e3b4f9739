#include "library/PresetScanner.h"

InternalPlugin::Preset_Scanner::Preset_Scanner (InternalPlugin& owner)
    : juce::Thread ("Preset Scanner"), plugin (&owner)
{
}

InternalPlugin::Preset_Scanner::~Preset_Scanner()
{
    signalThreadShouldExit();
    stopThread (10000);
}

void InternalPlugin::Preset_Scanner::run()
{
}
