/*
 * Edits the player's cue points, which are stored as fractions of the clip with -1 for an empty
 * one. A press sets either selectedCue or insertX and puts the other at -1; dragging, addCue() and
 * removeCue() then act on whichever is set. Each change to a cue is written straight into the
 * player and followed by a change message to its listeners.
 */
#include "ui/looper/CueWaveform.h"
#include "engine/SamplePlayer.h"
#include "ui/style/StyleSheet.h"

CueWaveform::CueWaveform (SamplePlayer* p) : WaveformViewer (p)
{
    selectedCue = -1;
    insertX = -1;
    for (auto* button : { &addButton, &removeButton })
    {
        button->setColour (juce::TextButton::buttonColourId, findColour (StyleSheet::textColourId));
        button->setColour (juce::TextButton::buttonOnColourId, findColour (StyleSheet::textColourId));
        addAndMakeVisible (*button);
    }
    addButton.onClick = [this] { addCue(); };
    removeButton.onClick = [this] { removeCue(); };
    setName ("Cues");
    setWantsKeyboardFocus (true);
}

CueWaveform::~CueWaveform() = default;

// Needs a player; the callers check for one. With a width of 400, viewStart 0.25 and viewLength
// 0.5, a cue at 0.5 is shown at x 200 and is hit from 191 to 209. When several are in reach, the
// highest index wins, not the nearest.
int CueWaveform::cueNear (int x) const
{
    // Cues are found where they are shown: through the window, as dragging and "+" place them.
    int found = -1;
    const auto w = (float) getWidth();
    // Without a visible stretch of the clip no cue has a place, and the division below would have
    // no meaning.
    if (viewLength <= 0.0f)
        return found;
    for (int i = 0; i < SamplePlayer::numCues; ++i)
    {
        const float cue = player->playPoints[(size_t) i].load();
        if (cue == -1.0f)
            continue;
        const float at = w * (cue - viewStart) / viewLength;
        if (std::abs ((float) x - at) < (float) reach)
            found = i;
    }
    return found;
}

void CueWaveform::mouseMove (const juce::MouseEvent& e)
{
    if (player == nullptr || player->getClipLength() <= 0)
        return;
    setMouseCursor (cueNear (e.x) >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void CueWaveform::mouseDown (const juce::MouseEvent& e)
{
    // No player and an empty clip are treated alike: the press changes nothing.
    const int N = player != nullptr ? player->getClipLength() : 0;
    if (N <= 0)
        return;

    const int w = juce::jmax (1, getWidth()), h = getHeight();
    selectedCue = cueNear (e.x);
    if (selectedCue >= 0)
    {
        insertX = -1;
    }
    else
    {
        insertX = juce::jmax (0, e.x);
        player->playPosition = (float) ((double) N * fractionAt ((float) insertX));
    }

    // The buttons get their places with the press, at the right edge: in a width of 350, "+"
    // starts at 306 and "-" at 326. A strip lower than 31 pixels has no room for them.
    addButton.setVisible (h >= 31);
    removeButton.setVisible (h >= 31);
    addButton.setBounds (w - 44, 4, 20, 20);
    removeButton.setBounds (w - 24, 4, 20, 20);
    addButton.setEnabled (insertX != -1);
    removeButton.setEnabled (selectedCue != -1);
    repaint();
}

void CueWaveform::mouseDrag (const juce::MouseEvent& e)
{
    if (player == nullptr || player->getClipLength() <= 0)
        return;
    if (selectedCue >= 0)
    {
        // The limit holds a cue dragged past either edge within the clip, and keeps it from ever
        // reaching -1, which would empty it.
        player->playPoints[(size_t) selectedCue] = juce::jlimit (0.0f, 1.0f, (float) fractionAt ((float) e.x));
        player->sendChangeMessage();
    }
    else
    {
        // Left of the strip x turns negative, and -1 would mean that there is no line. The drag
        // moves the line only; the play position stays where the press put it.
        insertX = juce::jmax (0, e.x);
    }
    repaint();
}

void CueWaveform::addCue()
{
    if (insertX < 0 || player == nullptr)
        return;
    // The lowest empty index is filled and becomes the selection, so "-" can take it back at once.
    // If no cue is empty, nothing changes and the line stays.
    for (int i = 0; i < SamplePlayer::numCues; ++i)
    {
        if (player->playPoints[(size_t) i].load() != -1.0f)
            continue;
        player->playPoints[(size_t) i] = (float) fractionAt ((float) insertX);
        player->sendChangeMessage();
        insertX = -1;
        selectedCue = i;
        addButton.setEnabled (false);
        removeButton.setEnabled (true);
        repaint();
        return;
    }
}

void CueWaveform::removeCue()
{
    if (selectedCue < 0 || player == nullptr)
        return;
    player->playPoints[(size_t) selectedCue] = -1.0f;
    player->sendChangeMessage();
    selectedCue = -1;
    removeButton.setEnabled (false);
    resized();
}

void CueWaveform::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 70)
        return;
    refreshColors();
    g.fillAll (findColour (StyleSheet::shadowColourId));

    if (! wavePath.isEmpty())
    {
        const auto outline = findColour (StyleSheet::outlineColourId);
        g.setColour (outline.withAlpha (outline.getFloatAlpha() * 0.5f));
        g.fillPath (wavePath);
        g.setColour (outline);
        g.strokePath (wavePath, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    // The line is h - 4 high, so below a height of 5 nothing would be left of it.
    if (insertX != -1 && h >= 5)
    {
        g.setColour (juce::Colours::grey);
        g.fillRect (insertX, 2, 1, h - 4);
    }
    g.setColour (findColour (StyleSheet::backgroundColourId));
    // One patch behind both buttons, which touch: at 20 x 20 each it is 42 x 22, a one-pixel rim
    // all round.
    g.fillRect (addButton.getX() - 1, addButton.getY() - 1, 2 * addButton.getWidth() + 2, addButton.getHeight() + 2);
    paintEdges (g);
}

void CueWaveform::resized()
{
    if (player == nullptr)
        return;
    const int w = getWidth(), h = getHeight();
    loadButton.setVisible (false);
    // The navigator takes the bottom quarter: at a height of 100 it starts at 75 and is 25 high.
    if (navigator != nullptr)
        navigator->setBounds (1, 3 * h / 4, w - 2, h / 4);
    // The viewer's markers stay hidden here: refreshUI hides them and nothing places them.
}
