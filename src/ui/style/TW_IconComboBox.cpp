/*
 * Keeps a list of icons, offers them in an asynchronous pop-up and paints the chosen one.
 * mouseDown builds the menu afresh from the list; the result arrives later in myMenuCallback,
 * which stores the index, informs the owner and repaints.
 */
#include "ui/style/TW_IconComboBox.h"
#include "ui/style/CustomMenuItem.h"

TW_IconComboBox::TW_IconComboBox (juce::String name)
{
    setName (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

TW_IconComboBox::~TW_IconComboBox() = default;

void TW_IconComboBox::addIconItem (juce::DrawablePath& icon, int id)
{
    icons.add (new juce::DrawablePath (icon));
    ids.add (id);
}

void TW_IconComboBox::mouseDown (const juce::MouseEvent&)
{
    juce::PopupMenu menu;
    // Menu ids start at 1 because a result of 0 means the menu was dismissed.
    for (int i = 0; i < icons.size(); ++i)
        menu.addCustomItem (i + 1, std::make_unique<CustomMenuItem> (icons[i], juce::String(), 0), nullptr, "title");
    menu.showMenuAsync (dropDownOptions (*this), juce::ModalCallbackFunction::forComponent (myMenuCallback, this));
}

juce::PopupMenu::Options TW_IconComboBox::dropDownOptions (juce::Component& box)
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (juce::jlimit (12, 24, box.getHeight()));
}

void TW_IconComboBox::myMenuCallback (int result, TW_IconComboBox* box)
{
    if (box == nullptr || result == 0 || result - 1 == box->selectedIndex)
        return;
    // Stored before anyone is told: onChange runs at once and reads it, while the change message
    // is delivered later.
    box->selectedIndex = result - 1;
    if (box->onChange)
        box->onChange();
    box->sendChangeMessage();
    box->repaint();
}

void TW_IconComboBox::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w < 10 || h < 10)
        return;
    g.setColour (findColour (10034));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.0f);
    if (juce::isPositiveAndBelow (selectedIndex, icons.size()))
        icons[selectedIndex]->drawWithin (g, { 4.0f, 4.0f, (float) juce::jmax (0, w - 8), (float) juce::jmax (0, h - 8) }, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void TW_IconComboBox::resized()
{
    // setBounds calls resized again, but 100 by 80 becomes 100 by 50, which passes the test and
    // ends the recursion.
    if (getHeight() > getWidth() / 2)
        setBounds (getX(), getY(), getWidth(), (int) (getWidth() * 0.5));
}
