/*
 * Follows a MIDI learner from arming, through learning a message, to matching later messages and
 * storing the map. Messages go in through processMidi, as on the audio thread, while the map, the
 * settings tree and the message windows are checked from the test's own thread. Most tests use a
 * parameter as the learner, since its value shows whether a message matched. Matching depends on
 * the device, the channel and the controller or note number, and fine entries refine the step that
 * a coarse value sets.
 */
#include <gtest/gtest.h>

#include "ParamTestHelpers.h"
#include "ui/style/MessageWindows.h"

#include <thread>

using namespace param_test;

namespace
{
// Wraps one event in a buffer of its own and runs it through the learner; whatever lands in the
// output buffer is dropped. The current value matters to fine entries, which take their coarse
// step from it.
void send (MidiLearner& learner, const juce::MidiMessage& m, const juce::String& device = {}, float current = 0.0f, int time = 0)
{
    juce::MidiBuffer in, out;
    in.addEvent (m, time);
    learner.processMidi (in, out, device, current);
}

// Collects window texts instead of showing them. The presenter holds a pointer to this object, so
// the destructor has to clear it before the object goes.
struct MessageCapture
{
    juce::StringArray shown;
    MessageCapture()
    {
        MessageWindows::setPresenter ([this] (const juce::String& t) { shown.add (t); });
    }
    ~MessageCapture() { MessageWindows::setPresenter (nullptr); }
};
} // namespace

TEST (MidiLearner, IdComesFromTheFirstName)
{
    MidiLearner learner;
    // The id drops the space and is then fixed; a later rename changes the shown name alone.
    learner.setName ("Low Cut");
    EXPECT_EQ (learner.id, "LowCut");
    learner.setName ("Other Name");
    EXPECT_EQ (learner.id, "LowCut");
    EXPECT_EQ (learner.name, "Other Name");
}

TEST (MidiLearner, LearnedControllerMovesTheParameter)
{
    MessageCapture windows;
    MidiParam p ("Cutoff", { 0.0f, 1.0f });
    juce::ValueTree settings ("settings");
    p.loadSettings (settings);

    p.mapNextMidi();
    EXPECT_TRUE (p.armed.load());

    // Learned on the audio thread; the learned event itself is not applied.
    std::thread audio ([&] { send (p, juce::MidiMessage::controllerEvent (2, 74, 100), "Keys"); });
    // After the join the learner is already disarmed, and the value still at 0 shows that
    // controller value 100 was used for learning and not applied.
    audio.join();
    EXPECT_FALSE (p.armed.load());
    EXPECT_EQ (p.getValue(), 0.0f);

    // The new entry and the window text are waited for with the message loop running, because the
    // learning happened on another thread.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] {
        return p.getNumMessages() == 1 && windows.shown.size() > 0 && windows.shown[windows.shown.size() - 1].startsWith ("Mapped");
    }));
    EXPECT_TRUE (windows.shown.contains (" Waiting for Midi "));
    EXPECT_TRUE (windows.shown[windows.shown.size() - 1].startsWith ("Mapped Keys"));

    auto entry = p.getMessage (0);
    EXPECT_EQ (entry.device, "Keys");
    EXPECT_EQ (entry.value, 100.0f) << "a controller entry keeps its raw value";

    auto mapNode = settings.getChildWithName ("Cutoff").getChildWithName ("Cutoff").getChildWithName ("midiMap");
    ASSERT_EQ (mapNode.getNumChildren(), 1) << "the map is written into the parameter's settings node";
    EXPECT_EQ (mapNode.getChild (0)["type"].toString(), "Control");
    EXPECT_EQ ((int) mapNode.getChild (0)["controllerNumber"], 74);

    // A raw value of 127 is the top of the controller range and gives 1.
    send (p, juce::MidiMessage::controllerEvent (2, 74, 127), "Keys");
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f);
    send (p, juce::MidiMessage::controllerEvent (2, 74, 0), "");
    EXPECT_FLOAT_EQ (p.getValue(), 0.0f) << "an unnamed device matches every entry";
    // The value was left at 0 on purpose: a wrong match with 127 here or below would show up as 1.
    send (p, juce::MidiMessage::controllerEvent (2, 74, 127), "Pads");
    EXPECT_FLOAT_EQ (p.getValue(), 0.0f) << "another named device does not match";
    send (p, juce::MidiMessage::controllerEvent (3, 74, 127));
    EXPECT_FLOAT_EQ (p.getValue(), 0.0f) << "another channel does not match";
}

TEST (MidiLearner, FineEntryRefinesTheCoarseStep)
{
    MidiParam p ("p", { 0.0f, 1.0f });
    MidiMessageParsed fine ({}, juce::MidiMessage::controllerEvent (1, 39, 0), 0, 0.0f);
    fine.fine = true;
    p.mapMidiCommand (fine);

    // With no coarse entry the step comes from the current value: 0.5 * 127 is 63.5, cut to step
    // 63. The fine value 64 then adds 64/127 of one step, and a step is 1/127, which makes
    // 64/16129.
    send (p, juce::MidiMessage::controllerEvent (1, 39, 64), {}, 0.5f);
    EXPECT_NEAR (p.getValue(), 63.0f / 127.0f + 64.0f / 16129.0f, 1.0e-5f);

    // With a coarse entry, the coarse value sets the step that the fine entry refines.
    p.mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, 7, 0), 0, 0.0f });
    juce::MidiBuffer in, out;
    // Both events share one buffer, the coarse one first, so that the fine one at sample 1 refines
    // the step just set and not the value the parameter had before.
    in.addEvent (juce::MidiMessage::controllerEvent (1, 7, 32), 0);
    in.addEvent (juce::MidiMessage::controllerEvent (1, 39, 127), 1);
    p.processMidi (in, out, {}, p.getValue());
    const float coarse = 32.0f / 127.0f;
    // A full fine value adds one whole step. The coarse value lies right on a step, where fmod in
    // floats may give almost nothing or almost a full step, so the expectation is computed with
    // fmod instead of being written as 33/127.
    EXPECT_NEAR (p.getValue(), 1.0f / 127.0f + (coarse - std::fmod (coarse, 1.0f / 127.0f)), 1.0e-5f);
}

TEST (MidiLearner, NotesMatchOnAndOffButNotOtherMessages)
{
    MidiParam p ("p", { 0.0f, 1.0f });
    p.mapMidiCommand ({ {}, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0, 100.0f / 127.0f });

    // The entry was mapped with velocity 100, yet velocity 64 matches: the note and channel
    // decide, and the velocity becomes the value, 64/127.
    send (p, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 64));
    EXPECT_NEAR (p.getValue(), 64.0f / 127.0f, 1.0e-6f);
    // The note-off matches the entry made from a note-on and brings the value to 0.
    send (p, juce::MidiMessage::noteOff (1, 60));
    EXPECT_EQ (p.getValue(), 0.0f);
    send (p, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 64));
    EXPECT_EQ (p.getValue(), 0.0f);

    // Program changes and pitch wheels are neither learned nor matched.
    p.mapNextMidi();
    send (p, juce::MidiMessage::programChange (1, 5));
    send (p, juce::MidiMessage::pitchWheel (1, 1000));
    EXPECT_TRUE (p.armed.load());
    p.midiOff = true;
    // The learner is still armed, so this note would be learned if midiOff did not block it.
    send (p, juce::MidiMessage::noteOn (1, 61, (juce::uint8) 64));
    EXPECT_TRUE (p.armed.load()) << "midiOff ignores everything";
    p.midiOff = false;
    // Clearing the map also ends a pending learn.
    p.clearMap();
    EXPECT_FALSE (p.armed.load());
    EXPECT_EQ (p.getNumMessages(), 0);
}

TEST (MidiLearner, MapRoundTripsAndLoadingDropsDuplicates)
{
    juce::ValueTree settings ("settings");
    MidiParam writer ("Drive", { 0.0f, 1.0f });
    writer.loadSettings (settings);

    MidiMessageParsed fine ("Keys", juce::MidiMessage::controllerEvent (5, 33, 12), 2, 12.0f);
    fine.fine = true;
    // The three entries differ in kind, device, device mode and fineness, so a field lost on the
    // way shows in the comparison. The program change is mapped directly, since arming would not
    // pick it up.
    writer.mapMidiCommand ({ "", juce::MidiMessage::noteOn (3, 48, (juce::uint8) 127), 0, 1.0f });
    writer.mapMidiCommand (fine);
    writer.mapMidiCommand ({ "Pads", juce::MidiMessage::programChange (16, 9), 0, 0.0f });

    // Through a binary round trip, as the settings file does.
    juce::MemoryOutputStream stream;
    settings.writeToStream (stream);
    auto reread = juce::ValueTree::readFromData (stream.getData(), stream.getDataSize());

    MidiParam reader ("Drive", { 0.0f, 1.0f });
    reader.loadSettings (reread);
    reader.loadSettings (reread);

    const auto expected = writer.getMessages();
    const auto got = reader.getMessages();
    ASSERT_EQ (got.size(), expected.size()) << "loading the same map twice adds nothing";

    // The file lists the newest first, so the reloaded order is reversed.
    for (size_t i = 0; i < got.size(); ++i)
    {
        // With three entries, got[0] is held against expected[2] and got[2] against expected[0].
        const auto& a = expected[expected.size() - 1 - i];
        const auto& b = got[i];
        EXPECT_TRUE (b.isEqualTo (a.message)) << i;
        EXPECT_EQ (a.message.getRawDataSize(), b.message.getRawDataSize());
        EXPECT_EQ (0, memcmp (a.message.getRawData(), b.message.getRawData(), (size_t) a.message.getRawDataSize())) << i;
        EXPECT_EQ (a.device, b.device);
        EXPECT_EQ (a.deviceMode, b.deviceMode);
        EXPECT_EQ (a.fine, b.fine);
        EXPECT_FLOAT_EQ (a.value, b.value);
    }

    MidiLearner unnamed;
    unnamed.id = "";
    unnamed.loadMap (reread);
    EXPECT_EQ (unnamed.getNumMessages(), 0);
}

// Overlaps matching on one thread with map changes on another. The values are not checked, only
// that both sides get through and the map ends up empty.
TEST (MidiLearner, MatchingRunsWhileTheMapChanges)
{
    MidiParam p ("p", { 0.0f, 1.0f });
    std::atomic<bool> stop { false };

    std::thread audio ([&] {
        juce::MidiBuffer in, out;
        // Sixteen controllers cover each number that the rounds below can map, so whatever entry
        // is present meets an event in each pass.
        for (int i = 0; i < 16; ++i)
            in.addEvent (juce::MidiMessage::controllerEvent (1, i, 64), i);
        while (! stop)
            p.processMidi (in, out, {}, 0.5f);
    });

    for (int round = 0; round < 200; ++round)
    {
        p.mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, round % 16, 0), 0, 0.0f });
        // The map is cleared at rounds 19, 39 and so on up to 199. That is the last round, which
        // is why no entries are left at the end.
        if (round % 20 == 19)
            p.clearMap();
    }

    stop = true;
    audio.join();
    EXPECT_EQ (p.getNumMessages(), 0);
}

TEST (MidiLearner, MenuListsLearnedMessagesNewestFirst)
{
    MidiLearner learner;
    learner.setName ("p");
    learner.mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, 1, 0), 0, 0.0f });
    learner.mapMidiCommand ({ {}, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 0, 0.0f });

    juce::Array<int> ids;
    juce::StringArray texts;
    auto menu = learner.getMidiLearnMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        ids.add (it.getItem().itemID);
        texts.add (it.getItem().text);
    }

    // Item 221 arms, 222 clears and 0 is the heading. Entries are numbered from 3 in the order
    // they were learned, so newest first gives 4, then 3.
    EXPECT_EQ (ids, juce::Array<int> ({ 221, 222, 0, 4, 3 }));
    EXPECT_EQ (texts[2], "Mapped:");
    EXPECT_TRUE (texts[3].startsWith ("Note on"));

    MidiLearner::myMenuCallback (221, &learner);
    EXPECT_TRUE (learner.armed.load());
    MidiLearner::myMenuCallback (222, &learner);
    EXPECT_FALSE (learner.armed.load());
    EXPECT_EQ (learner.getNumMessages(), 0);
    // The callback has to accept a null learner and do nothing with it.
    MidiLearner::myMenuCallback (221, nullptr);
}
