// An overdub through the looper window: whichever way a loop was made, "Stack Current Loop"
// keeps its old audio under the looper's "Stack Decay" and adds the input on top.
#include "LooperViewRig.h"
#include "ui/looper/VarnControlPanel.h"

#include <cmath>

using namespace looper_view_testing;

using looper_testing::loopTone;

namespace looper_stack_decay_test
{
constexpr int oneBar = looper_testing::bar;

enum class Made
{
    firstLoop,        // the first loop, recorded with "Record" of the selected loop
    recNewLoop,       // a take of "Rec New Loop"
    addedThenRecorded,// "Add New Loop", then "Record" of the selected loop records a take on its silent bar
    restored          // a loop of a saved project, restored into a fresh looper
};

const char* nameOf (Made m)
{
    switch (m)
    {
        case Made::firstLoop: return "the first loop";
        case Made::recNewLoop: return "a loop from \"Rec New Loop\"";
        case Made::addedThenRecorded: return "a loop from \"Add New Loop\", then recorded";
        case Made::restored: return "a loop restored from a saved project";
    }
    return "";
}

float toneOne (int, juce::int64 t) { return loopTone (1, t); }
float layer (int, juce::int64 t) { return loopTone (5, t); }

/** A project saved with one loop from "Rec New Loop" holding a bar of tone 1. */
const juce::MemoryBlock& savedProject()
{
    static const juce::MemoryBlock state = [] {
        looper_testing::Looper l;
        l.recordTones (1);
        juce::MemoryBlock out;
        l.looper.getStateInformation (out);
        return out;
    }();
    return state;
}

/** The looper window's own controls, clicked as the mouse clicks them. */
struct Window : EditorRig
{
    VarnControlPanel& panel() { return editor->getControlPanel(); }

    /** A value typed into the "Stack Decay" knob's text box. */
    void typeStackDecay (float dB)
    {
        juce::TextEditor typed;
        typed.setText (juce::String (dB), false);
        panel().stackDecaySlider->editorHidden (nullptr, typed);
        settle();
    }

    void run (int samples, const ProductHarness::Signal& input = ProductHarness::silence) { rig.run (samples, input); }

    /** Makes the loop to stack onto, a oneBar of tone 1 playing; returns its position. */
    int make (Made made)
    {
        auto& p = panel();
        switch (made)
        {
            case Made::firstLoop:
                clickHeld (*p.recCurrentButton);
                run (oneBar, toneOne);
                clickHeld (*p.recCurrentButton);
                break;
            case Made::recNewLoop:
                clickHeld (*p.recNewButton);
                run (oneBar, toneOne);
                clickHeld (*p.recNewButton);
                break;
            case Made::addedThenRecorded:
                clickHeld (*p.addNewButton);
                clickHeld (*p.recCurrentButton);
                run (oneBar, toneOne);
                clickHeld (*p.recCurrentButton);
                break;
            case Made::restored:
            {
                const auto& state = savedProject();
                looper().setStateInformation (state.getData(), (int) state.getSize());
                EXPECT_TRUE (runMessageLoopUntil ([&] { return rig.loopsRestored (1); }, 20000));
                // A restored loop waits for its "Play".
                clickHeld (*editor->getLoopSpaceDisplay().getPad (1));
                clickHeld (*p.playCurrentButton);
                break;
            }
        }
        run (oneBar / 4, toneOne);
        settle();
        return looper().getFocusedPlayerIndex();
    }
};

/** The looper's own clock: "Sync to DAW" off, and no host position, as in the standalone. */
void useOwnClock (Window& w)
{
    w.clickHeld (*w.panel().masterSyncButton);
    w.rig.h.host.hasPosition = false;
}

double largest (const std::vector<float>& x)
{
    double m = 0.0;
    for (auto v : x)
        m = juce::jmax (m, (double) std::abs (v));
    return m;
}

/** The channel-0 audio of a clip. */
std::vector<float> audioOf (SamplePlayer& p)
{
    const int n = p.getClipLength();
    return { p.clip->buffer.getReadPointer (0), p.clip->buffer.getReadPointer (0) + n };
}
}   // namespace looper_stack_decay_test

using namespace looper_stack_decay_test;

/** Stack on for two passes of silence and then two passes of a new tone, through the window's
    Stack button. After each pass every place of the loop holds its old audio times the decay
    for each pass it went through, plus the input each pass wrote there under the decay of the
    passes after it, within 1 %: old * d^P + sum of in_p * d^(P-1-p). Places within the switch's
    own ramps, where the stack fades in and out, are left out. */
TEST (LooperStackDecay, AnOverdubKeepsEveryLoopUnderTheLoopersDecay)
{
    for (const auto made : { Made::firstLoop, Made::recNewLoop, Made::addedThenRecorded, Made::restored })
        for (const bool ownClock : { false, true })
            for (const float dB : { -6.0f, 0.0f, -120.0f })
            {
                SCOPED_TRACE (juce::String (nameOf (made)) + (ownClock ? ", the looper's own clock" : ", the host's clock") + ", Stack Decay "
                              + juce::String (dB) + " dB");
                Window w;
                if (ownClock && made != Made::restored)
                    useOwnClock (w);
                const int index = w.make (made);
                if (ownClock && made == Made::restored)
                    useOwnClock (w);
                ASSERT_GE (index, 0);
                auto& loop = w.player (index);
                ASSERT_EQ (loop.getClipLength(), oneBar);
                ASSERT_TRUE (loop.isPlaying());
                ASSERT_FALSE (loop.isRecording.load());
                ASSERT_FALSE (loop.isStacking.load());

                w.typeStackDecay (dB);
                const double decay = dB <= -100.0f ? 0.0 : std::pow (10.0, dB / 20.0);
                EXPECT_NEAR (loop.getStackKeep(), decay, 1.0e-3);

                for (const bool silentInput : { true, false })
                {
                    SCOPED_TRACE (silentInput ? "silent input" : "a new tone in");
                    const ProductHarness::Signal input = silentInput ? ProductHarness::Signal (ProductHarness::silence) : ProductHarness::Signal (layer);
                    const auto old = audioOf (loop);
                    w.clickHeld (*w.panel().stackCurrentButton);
                    ASSERT_TRUE (loop.isStacking.load());
                    const auto start = w.rig.h.samplesProcessed;
                    const int at = (int) loop.playPosition.load();

                    for (int passes = 1; passes <= 2; ++passes)
                    {
                        w.run (oneBar, input);
                        const auto now = audioOf (loop);
                        std::vector<float> expected (old.size());
                        // The switch's ramp takes a thousand samples in and out.
                        constexpr int ramp = 1200;
                        double worst = 0.0;
                        int worstAt = -1;
                        for (int o = ramp; o < oneBar - ramp; ++o)
                        {
                            const int i = (at + o) % oneBar;
                            double e = old[(size_t) i];
                            for (int p = 0; p < passes; ++p)
                                e = e * decay + input (0, start + (juce::int64) p * oneBar + o);
                            expected[(size_t) i] = (float) e;
                            if (const double d = std::abs (now[(size_t) i] - e); d > worst)
                            {
                                worst = d;
                                worstAt = i;
                            }
                        }
                        const double allowed = 0.01 * juce::jmax (largest (expected), 0.3);
                        EXPECT_LE (worst, allowed) << passes << " passes: at " << worstAt << " the loop holds " << now[(size_t) juce::jmax (0, worstAt)]
                                                   << " for " << expected[(size_t) juce::jmax (0, worstAt)] << " (old " << old[(size_t) juce::jmax (0, worstAt)]
                                                   << "); decay " << loop.getStackKeep();
                    }
                    w.clickHeld (*w.panel().stackCurrentButton);
                    ASSERT_FALSE (loop.isStacking.load());
                    w.run (oneBar / 4);
                }
            }
}
