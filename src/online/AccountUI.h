#pragma once

#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** The "My Account" panel. For now it shows who is signed in; the news, account and latest
    presets sections come with the account work. Message thread only. */
class AccountUI : public ColorShiftingComponent
{
public:
    explicit AccountUI (InternalPlugin* processor);
    ~AccountUI() override;

    void paint (juce::Graphics&) override;

private:
    juce::String email;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountUI)
};
