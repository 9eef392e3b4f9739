#include "platform/StandaloneNotice.h"

namespace
{
/** The notice's button: a text button beside the label juce names "notification". */
juce::TextButton* noticeButtonOf (juce::Component& candidate)
{
    bool isNotice = false;
    juce::TextButton* button = nullptr;
    for (auto* child : candidate.getChildren())
    {
        if (dynamic_cast<juce::Label*> (child) != nullptr && child->getName() == "notification")
            isNotice = true;
        else if (auto* b = dynamic_cast<juce::TextButton*> (child))
            button = b;
    }
    return isNotice ? button : nullptr;
}
}   // namespace

void fitStandaloneNoticeButton (juce::Component& editor)
{
    auto* parent = editor.getParentComponent();
    if (parent == nullptr)
        return;

    for (auto* sibling : parent->getChildren())
    {
        auto* button = sibling != &editor ? noticeButtonOf (*sibling) : nullptr;
        if (button == nullptr)
            continue;
        using TB = juce::TextButton;
        for (auto id : { TB::buttonColourId, TB::buttonOnColourId })
            button->setColour (id, juce::Colours::darkgoldenrod);
        for (auto id : { TB::textColourOffId, TB::textColourOnId })
            button->setColour (id, juce::Colours::black);
        // It opens the settings and toggles nothing: shown "on", its text is not faded.
        button->setToggleState (true, juce::dontSendNotification);
    }
}
