/*
 * Keeps a cue marker in step with one entry of the player's playPoints. checkLocation() turns the
 * cue into a place within the shown window, and mouseDrag() turns a pointer position back into a
 * cue, tells the player's listeners and places the marker again. The value -1 stands for an empty
 * cue throughout.
 */
#include "ui/looper/PositionIndicator.h"
#include "engine/SamplePlayer.h"
#include "ui/looper/WaveformViewer.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

void PositionIndicator::checkLocation (float start, float length)
{
    if (player == nullptr || index < 0 || index >= SamplePlayer::numCues)
        return;

    const float v = player->playPoints[(size_t) index].load();
    // Both ends of the window still show the marker; a length of 0 must be caught here because it
    // is divided by below.
    if (v == -1.0f || player->isRecording.load() || length <= 0.0f || v < start || v > start + length)
    {
        setVisible (false);
        return;
    }

    const auto area = getParentComponent() != nullptr ? getParentComponent()->getLocalBounds() : monitorAreaOf (*this);
    const int W = area.getWidth(), H = area.getHeight();
    // The 10 is half the marker's width, so its centre line sits on the cue. With W = 308 and a
    // cue halfway along the window, x is 150 + 4 - 10 = 144 and the line falls at 154, the
    // parent's middle.
    setBounds ((int) ((float) (W - 8) * (v - start) / length + 4.0f - 10.0f), 5, 20, H - 10);
    setVisible (true);
    repaint();
}

void PositionIndicator::mouseDown (const juce::MouseEvent&)
{
    if (onSelect)
        onSelect();
}

void PositionIndicator::mouseDrag (const juce::MouseEvent& e)
{
    auto* viewer = dynamic_cast<WaveformViewer*> (getParentComponent());
    if (player == nullptr || viewer == nullptr || viewer->getWidth() <= 0 || index < 0 || index >= SamplePlayer::numCues)
        return;

    // Measured against the viewer, since the marker itself moves during the drag. The clamp below
    // keeps the cue inside the shown window.
    const auto x = e.getEventRelativeTo (viewer).position.x;
    const float along = juce::jlimit (0.0f, 1.0f, x / (float) viewer->getWidth());
    player->playPoints[(size_t) index] = viewer->viewStart + viewer->viewLength * along;
    player->sendChangeMessage();
    checkLocation (viewer->viewStart, viewer->viewLength);
}

bool PositionIndicator::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto code = key.getKeyCode();
    const bool deleteKey = code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey;
    const bool modified = key.getModifiers().isAnyModifierKeyDown();
    if (deleteKey && ! modified && player != nullptr && index >= 0 && index < SamplePlayer::numCues)
    {
        player->playPoints[(size_t) index] = -1.0f;
        player->sendChangeMessage();
    }
    return false;
}

void PositionIndicator::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    auto colour = findColour (StyleSheet::accentColourId).withRotatedHue ((float) index * 0.03f).withBrightness (0.6f);
    if (selected)
        colour = colour.withBrightness (1.0f).withMultipliedLightness (1.3f);
    else if (isMouseOver())
        colour = colour.withMultipliedBrightness (1.2f);

    g.setColour (colour);
    if (h >= 31)
    {
        // Cues are numbered from 1 on screen while index starts at 0. Below a height of 31 the
        // number is dropped and the line takes the full height.
        g.drawText (juce::String (index + 1), 0, 0, w, 15, juce::Justification::centred, true);
        if (h >= 16)
            g.fillRect (w / 2, 15, 1, h - 15);
    }
    else
    {
        g.fillRect (w / 2, 0, 1, h);
    }
}
