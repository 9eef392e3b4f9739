/*
 * Draws a polled list of MIDI messages and turns a click into a selection. Painting and clicking
 * both fetch through getRecentMessage(), which counts backwards from the shared ring's position,
 * so a row number names the same message in both until a new one arrives. A pick is copied into
 * selectedMessage, and isSameControl() then decides which rows light up.
 */
#include "ui/modulation/MidiMonitor.h"
#include "framework/MySharedData.h"
#include "ui/style/StyleSheet.h"

#include <cmath>

MidiMonitor::MidiMonitor()
{
    startTimer (100);
}

MidiMonitor::~MidiMonitor()
{
    stopTimer();
}

juce::MidiMessage MidiMonitor::getRecentMessage (int n) const { return recentMessageOf (sharedData->midiHistory, n); }

// Adding twice the capacity keeps the left side of % from going negative: at position 0, n = 1
// gives 2 * capacity - 1, which wraps to the last slot.
juce::MidiMessage MidiMonitor::recentMessageOf (const MidiHistory& history, int n)
{
    // Each entry is one atomic word, so the message read is whole even while the audio thread writes.
    return history[(history.getPosition() - n + 2 * MidiHistory::capacity) % MidiHistory::capacity];
}

bool MidiMonitor::isSameControl (const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    // getChannel() is 0 for messages without a channel, so two of those never match; testing a
    // alone is enough once the channels are equal.
    if (a.getChannel() != b.getChannel() || a.getChannel() == 0)
        return false;
    if (a.isController() && b.isController())
        return a.getControllerNumber() == b.getControllerNumber();
    return a.isNoteOnOrOff() && b.isNoteOnOrOff() && a.getNoteNumber() == b.getNoteNumber();
}

// With rows of 20 px, y = 45 gives 2.25, so row 2 and the third newest message.
void MidiMonitor::mouseDown (const juce::MouseEvent& e)
{
    // Floor, not truncation: a press just above the list picks nothing.
    const auto row = (int) std::floor ((double) juce::roundToInt (e.position.y) / (double) rowHeight);
    if (juce::isPositiveAndBelow (row, MidiHistory::capacity))
        selectedMessage = getRecentMessage (row + 1);
}

void MidiMonitor::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (StyleSheet::shadowColourId));
    if (h >= minListHeight)
    {
        for (int k = 0; k < numRows; ++k)
        {
            const auto message = getRecentMessage (k + 1);
            g.setColour (findColour (isSameControl (message, selectedMessage) ? StyleSheet::accentColourId : StyleSheet::textColourId));
            g.drawFittedText (message.getDescription(), 4, rowHeight * k, w - 8, 22, juce::Justification::centredLeft, 1);
        }
    }
    else
    {
        g.setColour (findColour (StyleSheet::textColourId));
        g.drawFittedText (getRecentMessage (1).getDescription(), 0, 0, w, h, juce::Justification::centred, 1);
    }
    g.setColour (findColour (StyleSheet::outlineColourId));
    g.drawRect (getLocalBounds(), 2);
}

void MidiMonitor::timerCallback()
{
    repaint();
}
