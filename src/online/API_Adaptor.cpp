#include "online/API_Adaptor.h"

juce::ValueTree userData;

API_Adaptor::API_Adaptor() : juce::Thread ("API connection") {}

API_Adaptor::~API_Adaptor()
{
    signalThreadShouldExit();
    stopThread (10000);
}

juce::ValueTree API_Adaptor::get_TW_UserInfo (const juce::String&, bool)
{
    return {};
}

void API_Adaptor::run()
{
}
