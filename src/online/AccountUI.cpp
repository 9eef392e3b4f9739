#include "online/AccountUI.h"
#include "framework/InternalPlugin.h"

AccountUI::AccountUI (InternalPlugin* processor)
{
    if (processor != nullptr)
        email = processor->sharedData->getEmail();
    setSize (400, 300);
}

AccountUI::~AccountUI() = default;

void AccountUI::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (10001));
    g.setColour (findColour (10006));
    const bool signedIn = email.isNotEmpty() && email != MySharedData::noAccountEmail;
    g.drawText (signedIn ? "Signed in as " + email : juce::String ("Not signed in"), getLocalBounds().reduced (10),
                juce::Justification::centredTop, true);
}
