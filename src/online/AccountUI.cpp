/*
 * Switches one panel between a sign-in form and three pages beside a tab column, going by the user
 * id in the shared data. The selector, the form and the profile page report through change
 * messages, and changeListenerCallback() answers them all the same way: resized() reads the id and
 * selector.index afresh and decides what is visible. The array owns the pages; the viewport only
 * borrows one at a time.
 */
#include "online/AccountUI.h"
#include "browser/SearchLayout.h"
#include "online/NewsList.h"
#include "online/UserProfileLayout.h"

namespace
{
const char* const tabNames[] = { "NEWS", "MY ACCOUNT", "LATEST PRESETS" };
}

AccountUI::AccountUI (InternalPlugin* p) : plugin (p)
{
    addAndMakeVisible (selector);
    addAndMakeVisible (loginForm);

    // The order here is the tab order: selector.index picks from this array, and the destructor
    // expects the profile page at position 1.
    pages.add (new NewsList());
    auto* profile = new UserProfileLayout();
    pages.add (profile);
    profile->addChangeListener (this);
    pages.add (new SearchLayout (plugin));

    addAndMakeVisible (pageView);
    pageView.setScrollBarsShown (true, false);

    selector.addChangeListener (this);
    loginForm.addChangeListener (this);
    setRepaintsOnMouseActivity (true);
    setSize (400, 300);
}

AccountUI::~AccountUI()
{
    selector.removeChangeListener (this);
    loginForm.removeChangeListener (this);
    if (auto* profile = dynamic_cast<UserProfileLayout*> (pages[1]))
        profile->removeChangeListener (this);
    // The viewport does not own its page, so it lets go here before the array deletes the pages.
    pageView.setViewedComponent (nullptr, false);
    while (! pages.isEmpty())
        pages.removeLast();
}

void AccountUI::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (10000));
}

void AccountUI::resized()
{
    if (getWidth() != panelWidth || getHeight() != panelHeight)
    {
        // The resize this causes lays the panel out.
        setBounds (getX(), getY(), panelWidth, panelHeight);
        return;
    }

    const int w = getWidth(), h = getHeight();
    const bool signedIn = sharedData->getUserId() != -1;
    loginForm.setVisible (! signedIn);
    selector.setVisible (signedIn);
    loginForm.setBounds (20, 140, 200, h - 100);
    selector.setBounds (20, 50, 200, h - 70);

    // An index outside the array gives a null page, and the viewport then keeps the page it last
    // showed.
    if (! pages.isEmpty() && signedIn)
        if (auto* page = pages[selector.index])
        {
            pageView.setViewedComponent (page, false);
            page->setBounds (0, 0, w - 260, h - 40);
            page->setVisible (true);
            pageView.setBounds (250, 40, w - 260, h - 50);
        }
    pageView.setVisible (signedIn);
}

void AccountUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    resized();
    repaint();
    selector.repaint();
}

//==============================================================================
AccountUI::SectionSelector::~SectionSelector() = default;

void AccountUI::SectionSelector::mouseDown (const juce::MouseEvent& e)
{
    // At the panel's fixed height of 422 the column is 352 high, so a tab takes 117 pixels and a
    // press at y = 200 gives 200 / 117 = 1.
    const int tabHeight = getHeight() / 3;
    if (tabHeight > 0)
        index = juce::roundToInt (e.position.y) / tabHeight;
    repaint();
    sendChangeMessage();
    repaint();
}

void AccountUI::SectionSelector::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (17.0f));
    const int h = getHeight() / 3, w = getWidth();
    for (int i = 0; i < 3; ++i)
    {
        const int y = i * h;
        if (i == index)
        {
            g.setColour (findColour (10020).withAlpha ((juce::uint8) 0x80));
            g.fillRect (4, y, w, h);
            g.setColour (findColour (10005));
            g.drawLine (4.0f, (float) y, 4.0f, (float) (y + h), 10.0f);
        }
        else
        {
            g.setColour (findColour (10006));
        }
        g.drawText (tabNames[i], 24, y, w, h, juce::Justification::centredLeft, true);
    }
}
