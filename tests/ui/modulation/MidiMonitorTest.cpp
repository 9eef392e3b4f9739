/*
 * Feeds raw MIDI bytes into a history and checks what the monitor makes of them: which message a
 * row shows, which one a press picks, which rows match the picked control and how a very low view
 * is painted. Messages are counted back from the newest, which is number 1. Most tests go through
 * the shared data, one object for every SharedResourcePointer of its type, so what a test adds
 * there is what its monitor lists. The last test reads that history while a second thread writes
 * to it.
 */
#include "framework/MySharedData.h"
#include "ui/modulation/MidiMonitor.h"
#include "ui/style/StyleSheet.h"
#include "../style/ControlTestHelpers.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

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
    // Before the first press the selection is a default-constructed message, an empty system
    // exclusive of two bytes. It must not count as the same control even as itself, or a monitor
    // with nothing picked would highlight rows.
    EXPECT_EQ (monitor.selectedMessage.getRawDataSize(), 2);
    EXPECT_TRUE (monitor.selectedMessage.isSysEx());
    EXPECT_FALSE (MidiMonitor::isSameControl (monitor.selectedMessage, monitor.selectedMessage));

    const juce::MidiMessage sent[] = { juce::MidiMessage::controllerEvent (3, 7, 1), juce::MidiMessage::noteOn (1, 60, 1.0f), juce::MidiMessage::controllerEvent (2, 9, 5) };
    for (const auto& m : sent)
        receive (*shared, m);

    // Number 1 is sent[2], the last one received, and number 3 is sent[0].
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ (monitor.getRecentMessage (n).getDescription(), sent[3 - n].getDescription()) << n;

    struct Case
    {
        float y;
        int picked;
    };
    // -5 lies above the list: the pick stays (on the row of the previous press, 25).
    const Case cases[] = { { 45.0f, 0 }, { 5.0f, 2 }, { 25.0f, 1 }, { -5.0f, 1 }, { 405.0f, 1 } };
    // The presses fit rows 20 pixels high: 45 falls in the third row, which shows the oldest
    // message, sent[0]. The order of the cases matters, because the two presses outside the list
    // expect the pick left by the press at 25.
    for (const auto& c : cases)
    {
        monitor.mouseDown (mouseEvent (monitor, { 10.0f, c.y }, { 10.0f, c.y }));
        EXPECT_EQ (monitor.selectedMessage.getDescription(), sent[c.picked].getDescription()) << c.y;
    }
}

TEST (MidiMonitor, AFreshHistoryListsNewMessagesBeforeThePlaceholders)
{
    // A history of its own still holds its placeholders, which the shared one may have lost to
    // messages from other tests.
    MidiHistory history;
    const juce::MidiMessage sent[] = { juce::MidiMessage::controllerEvent (3, 7, 1), juce::MidiMessage::noteOn (1, 60, 1.0f), juce::MidiMessage::pitchWheel (2, 100) };
    for (const auto& m : sent)
        history.add (m.getRawData(), m.getRawDataSize(), 0);
    // Longer messages never enter.
    const auto sysex = juce::MidiMessage::createSysExMessage ("ab", 2);
    // With its start and end bytes this message is four bytes long. Were it stored, it would take
    // row 1 and shift the three expected messages down.
    history.add (sysex.getRawData(), sysex.getRawDataSize(), 0);

    const auto placeholder = juce::MidiMessage (0x90, 1, 127).getDescription();
    for (int n = 1; n <= MidiMonitor::numRows; ++n)
        EXPECT_EQ (MidiMonitor::recentMessageOf (history, n).getDescription(), n <= 3 ? sent[3 - n].getDescription() : placeholder) << n;
}

TEST (MidiMonitor, APickedControlHighlightsOnlyItsKindChannelAndNumber)
{
    using M = juce::MidiMessage;
    struct Case
    {
        M picked, listed;
        bool same;
    };
    // Value and velocity play no part, and a note-off matches the note-on of the same channel and
    // number. Kind, channel and number must all agree, and a default message matches nothing.
    const Case cases[] = {
        { M::controllerEvent (3, 7, 1), M::controllerEvent (3, 7, 90), true },
        { M::controllerEvent (3, 7, 1), M::controllerEvent (4, 7, 1), false },
        { M::controllerEvent (3, 7, 1), M::controllerEvent (3, 8, 1), false },
        { M::controllerEvent (3, 7, 1), M::noteOn (3, 7, 1.0f), false },
        { M::noteOn (1, 60, 1.0f), M::noteOff (1, 60), true },
        { M::noteOn (1, 60, 1.0f), M::noteOn (1, 60, 0.2f), true },
        { M::noteOn (1, 60, 1.0f), M::noteOn (1, 61, 1.0f), false },
        { M::noteOn (1, 60, 1.0f), M::noteOff (2, 60), false },
        { M(), M::noteOn (1, 60, 1.0f), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MidiMonitor::isSameControl (c.listed, c.picked), c.same) << c.picked.getDescription() << " / " << c.listed.getDescription();

    // On screen: the row of the picked control is drawn in the accent colour, the others not.
    StyleSheet::installIfMissing();
    juce::SharedResourcePointer<MySharedData> shared;
    // Channel 4 is sent last, so it takes row 0 and channel 3 moves to row 1. The picked message
    // has value 100 and the listed one 5, so the highlight cannot come from comparing whole
    // messages.
    for (const auto& m : { M::controllerEvent (3, 7, 5), M::controllerEvent (4, 7, 5) })
        receive (*shared, m);
    MidiMonitor monitor;
    monitor.setSize (300, 200);
    monitor.selectedMessage = M::controllerEvent (3, 7, 100);
    const auto image = monitor.createComponentSnapshot (monitor.getLocalBounds(), true, 1.0f);
    const auto accent = monitor.findColour (StyleSheet::accentColourId);
    // Looks for one pixel of exactly the accent colour inside the row, keeping clear of the view's
    // edges. Blended pixels at the rims of the letters do not count.
    const auto rowHasAccent = [&] (int row) {
        for (int y = row * MidiMonitor::rowHeight + 4; y < row * MidiMonitor::rowHeight + 18; ++y)
            for (int x = 4; x < 296; ++x)
                if (image.getPixelAt (x, y) == accent)
                    return true;
        return false;
    };
    EXPECT_FALSE (rowHasAccent (0)) << "channel 4";
    EXPECT_TRUE (rowHasAccent (1)) << "channel 3";
}

TEST (MidiMonitor, BelowTwentySixPixelsOnlyTheNewestMessageShowsCentred)
{
    StyleSheet::installIfMissing();
    juce::SharedResourcePointer<MySharedData> shared;
    receive (*shared, juce::MidiMessage::controllerEvent (5, 1, 64));
    MidiMonitor monitor;
    monitor.setSize (300, 25);
    const auto image = monitor.createComponentSnapshot (monitor.getLocalBounds(), true, 1.0f);

    // The expected picture is built with plain drawing calls, the frame last so that it lies over
    // the text. Its size matches the snapshot at scale 1, which allows a comparison pixel by
    // pixel.
    juce::Image expected (juce::Image::ARGB, 300, 25, true);
    {
        juce::Graphics g (expected);
        g.fillAll (monitor.findColour (StyleSheet::shadowColourId));
        g.setColour (monitor.findColour (StyleSheet::textColourId));
        g.drawFittedText (juce::MidiMessage::controllerEvent (5, 1, 64).getDescription(), 0, 0, 300, 25, juce::Justification::centred, 1);
        g.setColour (monitor.findColour (StyleSheet::outlineColourId));
        g.drawRect (0, 0, 300, 25, 2);
    }
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;
}

TEST (MidiMonitor, ReadsDuringAFloodOfWritesAreNeverTorn)
{
    juce::SharedResourcePointer<MySharedData> shared;
    // Every flooded message is a controller whose number and value equal its count modulo 128,
    // on the channel of its count modulo 16: a torn read breaks that.
    const auto floodOne = [&] (int i) {
        // For i = 200 the number and value are 72 and the channel bits are 8, and 72 % 16 is 8 as
        // well. The link holds for every count because 128 is a multiple of 16.
        const auto n = (juce::uint8) (i % 128);
        const juce::uint8 bytes[] = { (juce::uint8) (0xB0 | (i % 16)), n, n };
        shared->midiHistory.add (bytes, 3, 0);
    };
    // Filling the history twice over pushes out whatever it held before, since any other message
    // would be counted as torn.
    for (int i = 0; i < 2 * MidiHistory::capacity; ++i)
        floodOne (i);

    std::atomic<bool> stop { false };
    // From here until the join only this thread writes; the filling above is already finished.
    std::thread writer ([&] {
        for (int i = 0; ! stop.load(); ++i)
            floodOne (i);
    });

    MidiMonitor monitor;
    int torn = 0;
    for (int read = 0; read < 10000; ++read)
    {
        // The index runs from 1 to the capacity and round again, so reads reach the oldest
        // entries, which the writer replaces next, as well as the newest.
        const auto m = monitor.getRecentMessage (1 + read % MidiHistory::capacity);
        const auto* raw = m.getRawData();
        if (m.getRawDataSize() != 3 || (raw[0] & 0xF0) != 0xB0 || raw[1] != raw[2] || (raw[1] % 16) != (raw[0] & 0x0F))
            ++torn;
    }
    // The flag must be set before the join, which would otherwise wait forever. The result is
    // checked only afterwards, because leaving the test with the thread still joinable would end
    // the program.
    stop = true;
    writer.join();
    EXPECT_EQ (torn, 0);
}
