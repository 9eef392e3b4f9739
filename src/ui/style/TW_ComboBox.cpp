/*
 * Sets up a combo box with a hidden italic caption and passes the box's explicit colours on to its
 * children.
 */
#include "ui/style/TW_ComboBox.h"

TW_ComboBox::TW_ComboBox (juce::String name) : juce::ComboBox (name), nameLabel ("SliderName-nameLabel", name)
{
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (juce::Font (12.0f, juce::Font::italic));
    nameLabel.setColour (juce::Label::textColourId, findColour (10006));
    nameLabel.setBounds (nameLabel.getX(), nameLabel.getY(), getWidth(), 10);
    nameLabel.setVisible (false);
    nameLabel.setWantsKeyboardFocus (false);
    nameLabel.setName ("namelabel");
    // Replaces the name given to the base class; the caller's name lives on as the caption's text.
    setName ("TW combobox");
}

TW_ComboBox::~TW_ComboBox() = default;

void TW_ComboBox::colourChanged()
{
    for (auto* child : getChildren())
        copyAllExplicitColoursTo (*child);
}
