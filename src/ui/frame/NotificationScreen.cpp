/*
 * Polls the plug-in's busy state and draws a message box over a dimmed frame. The timer decides
 * whether the overlay is visible and steps the dots, while getMessageText decides separately
 * whether there are words to draw. The two can differ: during a download the overlay is visible
 * but paint leaves without drawing. The plug-in is held weakly, so each of these methods checks
 * for it first and does nothing once it has gone.
 */
#include "ui/frame/NotificationScreen.h"
#include "framework/InternalPlugin.h"
#include "ui/style/PanelPainting.h"

NotificationScreen::NotificationScreen (InternalPlugin* p)
    : DisplayTimer (static_cast<juce::Component&> (*this)), processor (p)
{
    startTimer (100);
    toFront (false);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);
    // A starting size that calls resized, which replaces it with the parent's or monitor's size
    // where there is one.
    setSize (10, 10);
}

NotificationScreen::~NotificationScreen() = default;

void NotificationScreen::resized()
{
    // Without a parent it covers its monitor; a headless host has none, and then it keeps its size.
    const auto area = getParentComponent() != nullptr ? getParentComponent()->getLocalBounds() : monitorAreaOf (*this);
    // setSize calls resized again; on that second pass the sizes match, which ends the recursion.
    if (area.getWidth() != getWidth() || area.getHeight() != getHeight())
        setSize (area.getWidth(), area.getHeight());
}

void NotificationScreen::timerCallback()
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    if (p->isLoading() || p->apiAdaptor.isDownloading() || p->notificationText.isNotEmpty())
    {
        setVisible (true);
        repaint();
        dotCount = (dotCount + 1) % 4;
    }
    else
    {
        setVisible (false);
    }
}

juce::String NotificationScreen::getMessageText() const
{
    auto* p = processor.get();
    if (p == nullptr)
        return {};

    // The timer cycles dotCount through 0 to 3, so one to four dots appear.
    const auto dots = juce::String::repeatedString (".", dotCount + 1);
    // The order of these tests is the priority: a download silences all later messages, and an
    // upload is named even while the plug-in loads.
    if (p->apiAdaptor.isDownloading())
        return {};
    if (p->apiAdaptor.longRequestActive.load())
        return " Uploading " + dots;
    if (p->isLoading())
        return {};
    if (p->isSaving())
        return " Saving " + dots;
    if (p->notificationText.isNotEmpty())
        return " " + p->notificationText + " " + dots;
    return {};
}

juce::Rectangle<int> NotificationScreen::boxFor (int w0, int h0, int w, int h)
{
    // A frame of 800 by 600 gives the full 210 by 90 box at (295, 255); one of 300 by 100 gives
    // half its own size, 150 by 50.
    const int bw = juce::jmin (w0 / 2, 210);
    const int bh = juce::jmin (h0 / 2, 90);
    return juce::Rectangle<int> (bw, bh).withCentre ({ w / 2, h / 2 });
}

void NotificationScreen::paint (juce::Graphics& g)
{
    auto* p = processor.get();
    if (p == nullptr)
        return;

    refreshColors();
    // Read before resized may change it: the old size sets how large the box is, the new one where
    // its centre lies.
    const int w0 = getWidth(), h0 = getHeight();
    const auto text = getMessageText();
    if (text.isEmpty())
        return;

    resized();
    const int w = getWidth(), h = getHeight();

    g.fillAll (findColour (10000).withAlpha ((juce::uint8) 128));

    const auto box = boxFor (w0, h0, w, h).toFloat();
    const auto widget = findColour (10001);
    g.setColour (widget);
    // The inset is capped at half the box, so a tiny frame cannot produce a negative width or
    // height.
    g.fillRoundedRectangle (box.reduced (juce::jmin (1.0f, box.getWidth() / 2), juce::jmin (1.0f, box.getHeight() / 2)), 4.0f);

    g.setGradientFill (juce::ColourGradient (widget.withMultipliedBrightness (1.35f).withRotatedHue (box.getX() / 15000.0f),
                                             0.2f * box.getWidth(), 0.2f * box.getHeight(),
                                             widget.withMultipliedBrightness (0.75f).withRotatedHue (box.getRight() / 15000.0f),
                                             0.9f * box.getWidth(), 0.9f * box.getHeight(), true));
    g.drawRoundedRectangle (box.reduced (1.5f), 4.0f, 1.5f);
    g.drawRoundedRectangle (box.reduced (0.75f), 4.0f, 1.5f);

    const float progress = p->notificationProgress;
    g.setColour (findColour (10006));
    // With a bar below, the text moves up by 15 pixels: at a height of 600 it spans 275 to 295 and
    // the bar's outline starts at 313.
    const int textY = progress != 0.0f ? h / 2 - 25 : h / 2 - 10;
    g.drawText (text, (int) box.getX(), textY, (int) box.getWidth(), 20, juce::Justification::centred, true);

    if (progress != 0.0f)
    {
        g.setColour (findColour (10006).interpolatedWith (findColour (10005), progress / 100.0f));
        g.drawRect (juce::Rectangle<float> (box.getX() + 10.0f, h / 2.0f + 13.0f, box.getWidth() - 20.0f, 20.0f), 2.0f);
        // Progress counts from 0 to 100: in a 210-pixel box, 50 fills 91 of the 182 pixels inside
        // the outline.
        g.fillRect (juce::Rectangle<float> (box.getX() + 14.0f, h / 2.0f + 17.0f, (box.getWidth() - 28.0f) * progress / 100.0f, 12.0f));
    }
}
