/*
 * Sends made-up mouse events and slider changes to the modulator editors and reads the effect back
 * from the sequence curve and the generators' atomics. The step editor tests share a fixture whose
 * strokes run as press, drags and release on the graph, while song positions are handed to the
 * sequencer's play head. The trigger and range tests hold the controls to one rule: a value change
 * counts only between a press and a release. The last test builds and paints the editor of each
 * modulator kind.
 */
#include "ModulationRig.h"
#include "parameters/ADSR_Generator.h"
#include "parameters/EnvFollAutomator.h"
#include "parameters/SeqAutomator.h"
#include "parameters/WaveGenAutomator.h"
#include "ui/modulation/AutoADSREditor.h"
#include "ui/modulation/AutoLfoEditor.h"
#include "ui/modulation/EnvFollAutoEditor.h"
#include "ui/modulation/ModulationViewKit.h"
#include "ui/modulation/SeqAutoEditor.h"

using namespace modulation_testing;
using control_testing::mouseEvent;

namespace mod_editors_test
{
class StepEditor : public ModulationRig
{
protected:
    void SetUp() override
    {
        ModulationRig::SetUp();
        seq = new SeqAutomator();
        editor = std::make_unique<SeqAutoEditor> (seq);
        // This size makes the arithmetic of the tests easy: the graph gets 256 by 100 pixels, so
        // each of the 16 cells is 16 pixels wide, and y = 0, 50 and 100 stand for 1, 0 and -1.
        editor->setSize (256, 128);
    }

    SeqAutoEditor::AutomationGraph& graph() { return editor->graph; }

    /** A stroke through the given points of the graph, pressed at the first. */
    void stroke (std::initializer_list<juce::Point<float>> points)
    {
        auto& g = graph();
        const auto first = *points.begin();
        g.mouseDown (mouseEvent (g, first, first));
        // The first point is dragged to as well, so a stroke of one point is still a press, a drag
        // in place and a release. The list must not be empty.
        for (auto p : points)
            g.mouseDrag (mouseEvent (g, p, first, juce::ModifierKeys::leftButtonModifier, true));
        g.mouseUp (mouseEvent (g, *(points.end() - 1), first));
    }

    /** The start value of cell k of the 16-step grid. */
    float cell (int k) { return seq->curve.getPoints()[(size_t) (k * 8)]; }

    SeqAutomator* seq = nullptr;
    std::unique_ptr<SeqAutoEditor> editor;
};

/** How often the play dot jumps back to the start while the song moves from 0 to 4 quarter notes. */
int wrapsOverOneBar (SeqAutoEditor::AutomationGraph& g, SeqAutomator& seq)
{
    int wraps = 0;
    // Starting below every valid position keeps the first reading from counting as a wrap.
    double last = -1.0;
    // Steps of 1/64 are exact in binary, so the sum does not drift, and the small margin makes
    // sure that 4.0 itself is visited. A one-bar sequence wraps exactly there.
    for (double ppq = 0.0; ppq <= 4.0 + 1.0e-9; ppq += 1.0 / 64.0)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setPpqPosition (ppq);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        seq.playHead.setPositionInfo (info);
        const double p = g.getPlayPosition();
        EXPECT_GE (p, 0.0);
        EXPECT_LT (p, 1.0);
        // The position only rises within a pass, so a fall marks a jump back to the start.
        if (p < last)
            ++wraps;
        last = p;
    }
    return wraps;
}

TEST_F (StepEditor, PressesWriteCellsWithTheGraphWrappingAndClamping)
{
    EXPECT_EQ (graph().getBounds(), juce::Rectangle<int> (0, 0, 256, 100));
    EXPECT_EQ (editor->clearButton.getBounds(), juce::Rectangle<int> (236, 104, 20, 20));
    EXPECT_EQ (editor->dest.getBounds(), juce::Rectangle<int> (70, 104, 20, 20));

    struct Case
    {
        const char* what;
        juce::Point<float> at;
        int cellWritten;
        float value;
    };
    // At 16 pixels a cell, x = 40 lies in cell 2. x = 256 would be cell 16 and wraps to 0, whereas
    // x = -20 is held at cell 0 and does not wrap to the last one. Heights outside the graph are
    // held at 1 or -1, and y = 25 gives 0.5.
    const Case cases[] = {
        { "right edge wraps to the first step", { 256, 50 }, 0, 0.0f },
        { "above the graph", { 40, -30 }, 2, 1.0f },
        { "below the graph", { 40, 130 }, 2, -1.0f },
        { "left of the graph", { -20, 25 }, 0, 0.5f },
    };
    for (const auto& c : cases)
    {
        // The 0.9 goes in first so that the expected 0 of the first case cannot come from a curve
        // that was merely cleared.
        seq->curve.clear();
        seq->curve.setPoints (std::array<float, 1> { 0.9f }.data(), 1);
        stroke ({ c.at });
        EXPECT_NEAR (cell (c.cellWritten), c.value, 1.0e-6) << c.what;
        EXPECT_FALSE (seq->drawing.load()) << c.what;
    }
}

TEST_F (StepEditor, SkippedCellsFillTheShorterWayAndClearZeroesEverything)
{
    // 16 cells of 16 px: cell 2 to cell 5 in one move fills cells 3 and 4.
    stroke ({ { 40, 50 }, { 88, 0 } });
    // The stroke goes from 0 in cell 2 to 1 in cell 5, so the skipped cells must rise strictly
    // between those two values.
    EXPECT_NEAR (cell (2), 0.0f, 1.0e-6);
    EXPECT_GT (cell (3), 0.0f);
    EXPECT_GT (cell (4), cell (3));
    EXPECT_LT (cell (4), 1.0f);
    EXPECT_NEAR (cell (5), 1.0f, 1.0e-6);

    // Right end to left end crosses the ends of the sequence, not the middle.
    seq->curve.clear();
    // x = 232 is cell 14 and x = 24 is cell 1. Through the ends that is three steps (15, 0, 1),
    // through the middle thirteen, so the middle must stay untouched.
    stroke ({ { 232, 0 }, { 24, 0 } });
    for (int k : { 14, 15, 0, 1 })
        EXPECT_NEAR (cell (k), 1.0f, 1.0e-6) << k;
    for (int k = 3; k < 13; ++k)
        EXPECT_EQ (cell (k), 0.0f) << k;

    // A new press after a release writes one cell only.
    seq->curve.clear();
    // The two strokes hit cells 0 and 7. Cell 3 lies between them and would be filled if the
    // second press still remembered where the first stroke ended.
    stroke ({ { 8, 0 } });
    stroke ({ { 120, 0 } });
    EXPECT_EQ (cell (3), 0.0f);

    editor->clearButton.onClick();
    for (float v : seq->curve.getPoints())
        ASSERT_EQ (v, 0.0f);

    // A recorded sequence that the user touches becomes the user's.
    seq->recorded = true;
    // y = 110 is below the graph, which ends at 100, so a press on the editor's own area is enough
    // to clear the mark.
    editor->mouseDown (mouseEvent (*editor, { 5, 110 }, { 5, 110 }));
    EXPECT_FALSE (seq->recorded.load());
}

TEST_F (StepEditor, ThePlayDotCrossesOncePerLengthAndStaysInside)
{
    // Four quarter notes are one bar. Length 0.25 wraps at 1, 2, 3 and 4, while length 2 only gets
    // to the middle of its sequence.
    for (auto [bars, wraps] : { std::pair { 1.0f, 1 }, { 0.25f, 4 }, { 2.0f, 0 } })
    {
        seq->length.setParamValue (bars);
        EXPECT_EQ (wrapsOverOneBar (graph(), *seq), wraps) << "Len " << bars;
    }
    // A plain remainder keeps the minus sign, so positions before the song start have to be
    // brought back into the range from 0 up to 1. The value just below zero must land just under
    // 1, not on it.
    for (double ppq : { -3.3, -0.0001, -400.0 })
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setPpqPosition (ppq);
        seq->playHead.setPositionInfo (info);
        const double p = graph().getPlayPosition();
        EXPECT_GE (p, 0.0) << ppq;
        EXPECT_LT (p, 1.0) << ppq;
    }

    // Painted under the mouse-free path and at a negative position, nothing reads outside.
    const auto image = graph().createComponentSnapshot (graph().getLocalBounds());
    EXPECT_EQ (image.getWidth(), 256);
}

TEST_F (ModulationRig, TriggerAndRangeControlsActOnlyOnDragsByHand)
{
    // The counted pointers are declared before the editors that use the raw ones, so each
    // modulator outlives its editor.
    ADSR_Generator::Ptr adsr (new ADSR_Generator());
    auto* generator = dynamic_cast<ADSR_Generator*> (adsr.get());
    AutoADSREditor adsrEditor (generator);
    adsrEditor.setSize (348, 174);
    auto& trigger = adsrEditor.trigger;
    ASSERT_EQ (trigger.getHeight(), 134);
    EXPECT_EQ (adsrEditor.syncSlider.getBounds(), juce::Rectangle<int> (261, 110, 40, 40));

    const float h = (float) trigger.getHeight();
    struct Case
    {
        const char* what;
        float y;
        float level;
    };
    // The levels follow a decibel scale from 0 at the top to -60 at the bottom: the middle is -30
    // dB, which is 0.0316, and the bottom 0.001. The tolerance is relative because the levels span
    // three decades.
    for (const auto& c : { Case { "top", 0.0f, 1.0f }, Case { "middle", h / 2.0f, 0.0316f }, Case { "bottom", h, 0.001f } })
    {
        trigger.mouseDown (mouseEvent (trigger, { 10, c.y }, { 10, c.y }));
        trigger.mouseDrag (mouseEvent (trigger, { 10, c.y }, { 10, c.y }, juce::ModifierKeys::leftButtonModifier, true));
        trigger.mouseUp (mouseEvent (trigger, { 10, c.y }, { 10, c.y }));
        EXPECT_NEAR (generator->triggerLevel.load(), c.level, c.level * 0.03f) << c.what;
    }
    const float before = generator->triggerLevel.load();
    // The bottom case left the slider at its minimum, so this is a real change that does notify,
    // yet with no button held it must not reach the generator.
    trigger.setValue (trigger.getMinimum() + 1.0, juce::sendNotificationSync);
    EXPECT_EQ (generator->triggerLevel.load(), before) << "a change without a held button";

    AutoMod::Ptr follower (new EnvFollAutomator());
    auto* env = dynamic_cast<EnvFollAutomator*> (follower.get());
    EnvFollAutoEditor envEditor (env);
    envEditor.setSize (348, 174);
    auto& range = envEditor.range;
    pump();   // the set-up's own asynchronous notification changes nothing
    // Both thumbs are set to the same value, and the stored range must still be 1 wide. The upper
    // end gives way upwards, except at 0, where there is no room and the lower end moves to -1.
    for (auto [thumbs, lo, hi] : { std::tuple { 0.0, -1.0f, 0.0f }, { -60.0, -60.0f, -59.0f }, { -24.0, -24.0f, -23.0f } })
    {
        range.mouseDown (mouseEvent (range, { 10, 60 }, { 10, 60 }));
        range.setMinAndMaxValues (thumbs, thumbs, juce::sendNotificationSync);
        range.mouseUp (mouseEvent (range, { 10, 60 }, { 10, 60 }));
        EXPECT_FLOAT_EQ (env->follower.envRangeMin.load(), lo) << thumbs;
        EXPECT_FLOAT_EQ (env->follower.envRangeMax.load(), hi) << thumbs;
    }
    // The expected -24 is left over from the last case above.
    range.setMinAndMaxValues (-50.0, -10.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (env->follower.envRangeMin.load(), -24.0f) << "a change without a held button";

    // The views paint, the history included, without audio.
    for (juce::Component* c : { (juce::Component*) &adsrEditor, (juce::Component*) &envEditor })
        EXPECT_TRUE (c->createComponentSnapshot (c->getLocalBounds()).isValid());
}

TEST_F (ModulationRig, EveryKindGetsItsEditor)
{
    for (int kind = AutoMod::plainMod; kind <= AutoMod::metaMod; ++kind)
    {
        auto mod = ModulatorArray::createModulator (kind);
        ASSERT_NE (mod, nullptr);
        // The caller owns the editor that comes back. It is declared after `mod` and so is
        // destroyed first.
        std::unique_ptr<juce::Component> editor (modkit::editorFor (mod));
        ASSERT_NE (editor, nullptr) << kind;
        editor->setSize (348, 174);
        EXPECT_TRUE (editor->createComponentSnapshot (editor->getLocalBounds()).isValid()) << kind;
        if (auto* lfo = dynamic_cast<AutoLfoEditor*> (editor.get()))
        {
            EXPECT_EQ (lfo->amplitude.getName(), "%");
        }
    }
}
}   // namespace mod_editors_test
