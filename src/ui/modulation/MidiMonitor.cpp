#include "ui/modulation/MidiMonitor.h"
#include "framework/MySharedData.h"

MidiMonitor::MidiMonitor()
{
    startTimer (100);
}

MidiMonitor::~MidiMonitor()
{
    stopTimer();
}

juce::MidiMessage MidiMonitor::getRecentMessage (int n) const
{
    const auto& history = sharedData->midiHistory;
    return history[(history.getPosition() - n + 2 * MidiHistory::capacity) % MidiHistory::capacity];
}

bool MidiMonitor::isSameControl (const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    if (a.getChannel() != b.getChannel() || a.getChannel() == 0)
        return false;
    if (a.isController() && b.isController())
        return a.getControllerNumber() == b.getControllerNumber();
    return a.isNoteOnOrOff() && b.isNoteOnOrOff() && a.getNoteNumber() == b.getNoteNumber();
}

void MidiMonitor::mouseDown (const juce::MouseEvent& e)
{
    const auto row = juce::roundToInt (e.position.y) / rowHeight;
    if (juce::isPositiveAndBelow (row, MidiHistory::capacity))
        selectedMessage = getRecentMessage (row + 1);
}

void MidiMonitor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.fillAll (findColour (10034));
    for (int k = 0; k < numRows; ++k)
    {
        const auto message = getRecentMessage (k + 1);
        g.setColour (findColour (isSameControl (message, selectedMessage) ? 10005 : 10006));
        g.drawFittedText (message.getDescription(), 4, rowHeight * k, w - 8, 22, juce::Justification::centredLeft, 1);
    }
    g.setColour (findColour (10020));
    g.drawRect (getLocalBounds(), 2);
}

void MidiMonitor::timerCallback()
{
    repaint();
}
