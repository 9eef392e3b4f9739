#include "library/PresetScanner.h"

InternalPlugin::Preset_Scanner::Preset_Scanner (InternalPlugin& owner)
    : juce::Thread ("TW Content RESCANNER"), plugin (&owner)
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    reportFile = desktop.getChildFile ("broken clip list.txt");
    reportFile.deleteFile();
    reportFile.create();
    exportFolder = desktop.getChildFile ("pack_installers");
}

InternalPlugin::Preset_Scanner::~Preset_Scanner()
{
    signalThreadShouldExit();
    stopThread (10000);
}

void InternalPlugin::Preset_Scanner::run()
{
}
