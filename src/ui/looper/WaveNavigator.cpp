/*
 * Draws a clip's thumbnail with a draggable window over it. Setting a file starts the thumbnail
 * loading, and its change messages come back here to update the drawn length and repaint. A drag
 * rewrites the window's start and length and broadcasts; the timer later notices the new pair and
 * repaints. The timer is tied to visibility, so a hidden strip does no polling.
 */
#include "ui/looper/WaveNavigator.h"
#include "ui/looper/PlayerDragAndDrop.h"
#include "engine/SamplePlayer.h"
#include "ui/style/KeyChanged.h"
#include "ui/style/StyleSheet.h"

WaveNavigator::WaveNavigator (SamplePlayer* p) : player (p)
{
    formatManager.registerBasicFormats();
    // The thumbnail keeps references to the format manager and the cache, so both must stay
    // declared before it and be destroyed after it.
    thumbnail = std::make_unique<juce::AudioThumbnail> (20, formatManager, thumbnailCache);
    thumbnail->addChangeListener (this);

    if (clipLoaded())
        setFile (player->clip->getFile());

    overlay.setFill (juce::Colours::purple.withAlpha ((juce::uint8) 0xb2));
    addAndMakeVisible (overlay);
    // A new component starts out invisible, so the timer stays off until the strip is shown.
    visibilityChanged();
}

WaveNavigator::~WaveNavigator()
{
    stopTimer();
    thumbnail->removeChangeListener (this);
}

bool WaveNavigator::clipLoaded() const
{
    // Tests the player first; callers reach through it to the clip only when this is true.
    return player != nullptr && player->getClipLength() > 0;
}

void WaveNavigator::setFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getFullPathName().equalsIgnoreCase (filePath))
        return;

    filePath = file.getFullPathName();
    // The thumbnail takes ownership of the source.
    thumbnail->setSource (new juce::FileInputSource (file));
    startTime = 0.0;
    endTime = thumbnail->getTotalLength();
    if (isVisible())
        startTimer (25);
}

void WaveNavigator::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // setFile() ignores the path already shown, so the thumbnail's own messages do not restart its
    // loading.
    if (clipLoaded())
        setFile (player->clip->getFile());
    endTime = thumbnail->getTotalLength();
    repaint();
}

void WaveNavigator::filesDropped (const juce::StringArray& files, int, int)
{
    if (player != nullptr)
        PlayerDragAndDrop::dropFiles (*player, files);
}

void WaveNavigator::visibilityChanged()
{
    // Only a long clip shows the strip; a hidden one has no window to follow.
    if (isVisible())
        startTimer (33);
    else
        stopTimer();
}

void WaveNavigator::timerCallback()
{
    // The thumbnail repaints through its own change messages; only the window is polled.
    if (keyChanged (shownWindow, { viewStart, viewLength }))
        repaint();
}

void WaveNavigator::mouseDown (const juce::MouseEvent&)
{
    // The drag measures its zoom from the length at the press, not from the previous event.
    dragStartStart = viewStart;
    dragStartLength = viewLength;
}

void WaveNavigator::mouseDrag (const juce::MouseEvent& e)
{
    const auto dy = (double) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // Dragging up widens and down narrows, 150 px being the whole clip: from 0.5, 30 px up gives
    // 0.7 and 30 px down gives 0.3.
    viewLength = juce::jlimit (minLength, 1.0, dragStartLength - dy / 150.0);

    const auto w = (double) juce::jmax (1, getWidth());
    viewStart = juce::jlimit (0.0, 1.0, (double) e.position.x / w - 0.5 * viewLength);
    // Keeps the window's end inside the clip. At x = 380 of 400 with length 0.4 the centred start
    // is 0.75, which is pulled back to 0.6.
    viewStart = juce::jmin (viewStart, 1.0 - viewLength);
    // The message carries no values; listeners read viewStart and viewLength, so both are settled
    // first.
    sendChangeMessage();
}

void WaveNavigator::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (findColour (StyleSheet::shadowColourId));

    if (clipLoaded() && thumbnail->getTotalLength() > 0.0)
    {
        const auto c = findColour (StyleSheet::outlineColourId).withSaturation (0.33f).withBrightness (0.66f);
        juce::ColourGradient fill (c, 0.0f, 0.0f, c, 0.0f, (float) h, false);
        fill.addColour (0.5, c.withMultipliedBrightness (0.5f));
        g.setGradientFill (fill);
        thumbnail->drawChannels (g, { 2, 2, w - 4, h - 4 }, startTime, endTime, 0.96f);
    }

    if (player == nullptr)
        return;

    // Inset a little from the exact fractions: start 0.5 and length 0.25 on 400 px give x = 201
    // and width 98.
    const juce::Rectangle<float> window ((float) ((int) (viewStart * w) + 1), 3.0f, (float) ((int) (viewLength * w) - 2), (float) (h - 6));
    const auto text = findColour (StyleSheet::textColourId);
    g.setColour (text.withAlpha ((juce::uint8) 0x40));
    g.fillRoundedRectangle (window, 4.0f);
    g.setColour (text);
    g.drawRoundedRectangle (window, 4.0f, 1.0f);
    g.setColour (findColour (StyleSheet::edgeColourId));
    g.drawRect (getLocalBounds(), 1);
}
