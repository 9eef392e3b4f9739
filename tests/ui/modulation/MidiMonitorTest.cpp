#include "framework/MySharedData.h"
#include "ui/modulation/MidiMonitor.h"
#include "ui/style/StyleSheet.h"
#include "../style/ControlTestHelpers.h"

#include <gtest/gtest.h>

using namespace control_testing;

namespace
{
void receive (MySharedData& shared, const juce::MidiMessage& m)
{
    shared.midiHistory.add (m.getRawData(), m.getRawDataSize(), 0);
}
}   // namespace

TEST (MidiMonitor, ListsTheNewestFirstAndARowPressPicksItsMessage)
{
    StyleSheet::installIfMissing();
    juce::SharedResourcePointer<MySharedData> shared;
    MidiMonitor monitor;
    monitor.setSize (200, 200);
    EXPECT_EQ (monitor.selectedMessage.getRawDataSize(), 2);
    EXPECT_TRUE (monitor.selectedMessage.isSysEx());
    EXPECT_FALSE (MidiMonitor::isSameControl (monitor.selectedMessage, monitor.selectedMessage));

    const juce::MidiMessage sent[] = { juce::MidiMessage::controllerEvent (3, 7, 1), juce::MidiMessage::noteOn (1, 60, 1.0f), juce::MidiMessage::controllerEvent (2, 9, 5) };
    for (const auto& m : sent)
        receive (*shared, m);

    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ (monitor.getRecentMessage (n).getDescription(), sent[3 - n].getDescription()) << n;

    struct Case
    {
        float y;
        int picked;
    };
    const Case cases[] = { { 45.0f, 0 }, { 5.0f, 2 }, { 25.0f, 1 } };
    for (const auto& c : cases)
    {
        monitor.mouseDown (mouseEvent (monitor, { 10.0f, c.y }, { 10.0f, c.y }));
        EXPECT_EQ (monitor.selectedMessage.getDescription(), sent[c.picked].getDescription()) << c.y;
    }
}
