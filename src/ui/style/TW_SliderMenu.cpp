#include "parameters/ParameterReferencer.h"
#include "ui/style/TW_Slider.h"

/** Sets the parameter to the picked value name, the names spread evenly over 0..1. */
void enumMenuCallback (int result, TW_Slider* slider)
{
    if (result <= 0 || slider == nullptr)
        return;
    auto* p = slider->getParam();
    if (p == nullptr)
        return;
    const auto n = p->valueNames.size();
    if (result > n)
        return;
    p->updateValue (n > 1 ? (float) (result - 1) / (float) (n - 1) : 0.0f, true, 0.0);
}

void TW_Slider::showValueNames()
{
    auto* p = getParam();
    juce::PopupMenu menu;
    for (int i = 0; i < p->valueNames.size(); ++i)
        menu.addItem (i + 1, p->valueNames[i]);
    menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (enumMenuCallback, this));
}

void TW_Slider::showMenu()
{
    auto* p = getParam();
    p->displayMenuIfAppropriate (this);
}
