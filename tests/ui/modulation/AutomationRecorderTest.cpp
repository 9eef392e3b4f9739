/*
 * Drives the automation recorder through a plugin rig: a knob gesture spread over processed blocks
 * has to come out as a step sequencer in a modulator slot that plays the move back. Buttons are
 * worked by setting their state and calling onClick directly, and results are read from the
 * modulator list, the depths and the atomics. The remaining tests check which sequencers the clear
 * button removes and how the ring fraction follows the song position.
 */
#include "ModulationRig.h"
#include "parameters/SeqAutomator.h"
#include "ui/modulation/AutomationRecorder.h"
#include "ui/modulation/ModulationViewKit.h"
#include "ui/modulation/ModToolbar.h"
#include "ui/modulation/SeqAutoEditor.h"

using namespace modulation_testing;

namespace automation_recorder_test
{
class Recorder : public ModulationRig
{
protected:
    /** A knob move by hand: a gesture from `from` to `to` held for a bar of blocks, then released. */
    void moveKnob (MidiParam& p, float from, float to)
    {
        // The start value is written before the gesture opens, and a block runs before `to`
        // follows, so the move really begins at `from`.
        p.updateValue (from, false, 0.0);
        p.startGesture();
        pump();
        runBlock();
        p.updateValue (to, false, 0.0);
        // The division in blocksPerBar rounds down and the added block makes up for it, so the
        // hold lasts at least a full bar.
        runBlocks (blocksPerBar);
        p.endGesture();
        pump();
        runBlocks (2);
    }

    // Gives null when the slot holds another kind of modulator, so callers test the result before
    // using it.
    SeqAutomator* seqAt (int i) { return dynamic_cast<SeqAutomator*> (plugin.mods.getMod (i).get()); }

    // 120 bpm 4/4: a bar is 2 s, 96000 samples.
    static constexpr int blocksPerBar = 96000 / blockSize + 1;
};

TEST_F (Recorder, AKnobMoveBecomesAStepSequenceThatPlaysItBack)
{
    AutomationRecorder recorder (&plugin);
    // The silent state change does not call onClick, so the handler is run once by hand and finds
    // the button already in its new state.
    recorder.recButton.setToggleState (true, juce::dontSendNotification);
    recorder.recButton.onClick();
    ASSERT_TRUE (plugin.recordingAutomation.load());

    moveKnob (param (0), 0.3f, 0.7f);
    EXPECT_NEAR (param (0).getValue(), 0.3f, 1.0e-4f) << "the knob returns to where the move began";

    auto* seq = seqAt (0);
    ASSERT_NE (seq, nullptr);
    EXPECT_FLOAT_EQ (modkit::depthOf (&param (0), 0), 1.0f);
    EXPECT_FLOAT_EQ (seq->range.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (AutoMod::valueOf (seq->length), AutoMod::valueOf (plugin.placeholderBeatParam));

    // The next bar replays the move as modulation around 0.3.
    float most = 0.0f;
    for (int i = 0; i < blocksPerBar; ++i)
    {
        runBlock();
        // The offset varies over the bar, so its peak is compared: 0.7 - 0.3 = 0.4 at full depth
        // and range.
        most = juce::jmax (most, param (0).getValueObject()->modOffset.load());
    }
    EXPECT_NEAR (most, 0.4f, 0.02f);

    // A second knob gets a sequencer of its own.
    moveKnob (param (1), 0.5f, 0.6f);
    auto* second = seqAt (1);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, seq);
    // The second knob follows slot 1 only; a depth on slot 0 would mix the first knob's move into
    // it.
    EXPECT_FLOAT_EQ (modkit::depthOf (&param (1), 1), 1.0f);
    EXPECT_FLOAT_EQ (modkit::depthOf (&param (1), 0), 0.0f);

    recorder.recButton.setToggleState (false, juce::dontSendNotification);
    recorder.recButton.onClick();
    EXPECT_FALSE (plugin.recordingAutomation.load());
    EXPECT_FALSE (seq->recording.load());
    EXPECT_TRUE (seq->recorded.load());
    EXPECT_EQ (seq->target.load(), nullptr);
}

TEST_F (Recorder, ClearRemovesOnlyTheRecordedSequencers)
{
    struct Case
    {
        const char* what;
        juce::StringArray slots;   // "rec" recorded, "hand" edited by hand, "lfo"
        const char* after;         // kinds left, once the slots are rebuilt
    };
    // The expected strings hold one digit per slot. In the first case both "rec" slots go, leaving
    // the LFO (1) and the hand-edited sequencer (4). A recorded sequencer that is the only slot
    // leaves an empty one (0).
    const Case cases[] = {
        { "recorded among others", { "lfo", "rec", "hand", "rec" }, "14" },
        { "only a recorded one", { "rec" }, "0" },
        { "nothing recorded", { "hand", "lfo" }, "41" },
    };
    for (const auto& c : cases)
    {
        // Each case starts from one empty slot, with the surplus taken off the end so that the
        // remaining indexes stay valid.
        plugin.setMod (0, AutoMod::plainMod);
        while (plugin.mods.size() > 1)
            plugin.removeMod (plugin.mods.size() - 1);
        for (int i = 0; i < c.slots.size(); ++i)
        {
            if (i > 0)
                plugin.addMod (AutoMod::plainMod);
            plugin.setMod (i, c.slots[i] == "lfo" ? AutoMod::lfoMod : AutoMod::sequencerMod);
            // Hand-edited sequencers are marked as recorded too, so only the press below can save
            // them from the clear button.
            if (auto* s = seqAt (i))
                s->recorded = true;
            if (c.slots[i] == "hand")
            {
                // A press anywhere in the step editor makes the sequence the user's.
                SeqAutoEditor editor (seqAt (i));
                editor.setSize (300, 150);
                editor.mouseDown (control_testing::mouseEvent (editor, { 250, 140 }, { 250, 140 }));
            }
        }
        pump();

        AutomationRecorder recorder (&plugin);
        ModToolbar toolbar (&plugin);
        recorder.clearButton.onClick();
        // Messages, a block and messages again get their turn before the slots are read.
        pump();
        runBlock();
        pump (50);
        EXPECT_EQ (kinds(), juce::String (c.after)) << c.what;
    }
}

TEST_F (Recorder, TheRingTurnsOncePerFourQuarterNotesWhateverTheMetre)
{
    plugin.setMod (0, AutoMod::sequencerMod);
    AutomationRecorder::RecButton button (&plugin);
    auto* seq = seqAt (0);
    ASSERT_NE (seq, nullptr);

    for (int numerator : { 4, 3 })
    {
        // The fraction is the position modulo 4, divided by 4: 6.0 leaves 2 and gives 0.5. At 3.0
        // a 3/4 bar is over, yet the ring must stand at 0.75.
        for (auto [ppq, fraction] : { std::pair { 0.0, 0.0 }, { 1.0, 0.25 }, { 3.0, 0.75 }, { 4.0, 0.0 }, { 6.0, 0.5 } })
        {
            juce::AudioPlayHead::PositionInfo info;
            info.setPpqPosition (ppq);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
            seq->playHead.setPositionInfo (info);
            const auto f = button.getRingFraction();
            ASSERT_TRUE (f.has_value());
            EXPECT_NEAR (*f, fraction, 1.0e-9) << numerator << "/4 at " << ppq;
        }
    }

    plugin.setMod (0, AutoMod::lfoMod);
    EXPECT_FALSE (button.getRingFraction().has_value()) << "no step sequencer, no ring";
}
}   // namespace automation_recorder_test
