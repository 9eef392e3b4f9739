/*
 * Puts one panel on a dimmed desktop window of its own and takes both down again. The constructor
 * adopts the panel, listens to it and centres it on the primary display's usable area. A click on
 * the bare overlay or a hidden panel leads to close(), which deletes the overlay and the panel it
 * still owns. A panel that is moved or deleted elsewhere goes through letGo() first, so the
 * destructor finds nothing left to delete.
 */
#include "ui/frame/Screen.h"
#include "ui/style/SettingsWindow.h"

Screen::Screen (juce::Component* c, CloseAction closeAction)
    : onClose (std::move (closeAction))
{
    setName ("Screen");
    if (c == nullptr)
        return;   // inert: on no window, deleted at shut-down

    content.reset (c);
    addAndMakeVisible (*content);
    content->addComponentListener (this);

    // A panel without a width would be centred at zero size, so it gets a default one first.
    if (content->getWidth() == 0)
        content->setSize (300, 450);
    content->setRepaintsOnMouseActivity (true);
    content->setVisible (true);

    setOpaque (false);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (true, true);
    setVisible (true);

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        setBounds (display->userArea);
    else
        setBounds (0, 0, 800, 600);

    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    toFront (false);
    content->centreWithSize (content->getWidth(), content->getHeight());
    if (content->isShowing())
        content->toFront (true);
    content->setAlwaysOnTop (true);
    resized();
}

Screen::~Screen()
{
    // Set before anything else, because onClose and the teardown can set off callbacks that end in
    // close(), which must not delete a second time.
    closing = true;
    if (onClose)
        onClose (content.get());
    if (content != nullptr)
        content->removeComponentListener (this);
    content.reset();
    onClose = nullptr;
}

void Screen::showPanel (juce::Component* panel, const juce::String& title, float scale)
{
    // The settings window takes the panel; the overlay takes the window. Nobody keeps either.
    new Screen (new SettingsWindow (title, panel, scale));
}

void Screen::letGo()
{
    if (content == nullptr)
        return;
    content->removeComponentListener (this);
    content.release();
}

void Screen::close()
{
    if (closing)
        return;
    closing = true;
    delete this;
}

void Screen::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        close();
}

void Screen::childrenChanged()
{
    // A negative index means the panel has been given another parent, which now answers for it.
    if (content != nullptr && ! closing && getIndexOfChildComponent (content.get()) < 0)
    {
        letGo();
        close();
    }
}

void Screen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xB2));
}

void Screen::resized()
{
    if (content != nullptr)
        content->centreWithSize (content->getWidth(), content->getHeight());
    repaint();
}

void Screen::componentVisibilityChanged (juce::Component& c)
{
    if (&c == content.get() && ! c.isVisible())
        close();
}

void Screen::componentBeingDeleted (juce::Component& c)
{
    if (&c != content.get())
        return;
    letGo();
    close();
}
