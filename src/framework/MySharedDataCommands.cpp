#include "framework/MySharedData.h"

// The effect menus' commands and the known-plug-in list's mirror in "plugins.xml"
// come with the plug-in list window; until then the shared state offers no command.

void MySharedData::changeListenerCallback (juce::ChangeBroadcaster*) {}

void MySharedData::getAllCommands (juce::Array<juce::CommandID>&) {}

void MySharedData::getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) {}

bool MySharedData::perform (const juce::ApplicationCommandTarget::InvocationInfo&)
{
    return false;
}

juce::ApplicationCommandTarget* MySharedData::getNextCommandTarget()
{
    return nullptr;
}
