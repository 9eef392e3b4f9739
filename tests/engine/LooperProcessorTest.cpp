#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "framework/UserAlert.h"
#include "../AllocationCounter.h"
#include "../ProductHarness.h"
#include "LooperRig.h"
#include <gtest/gtest.h>

using testing_helpers::ProductHarness;

using namespace looper_testing;

TEST (LooperProcessor, ShowsItsNineteenParametersWithTheirStartingValues)
{
    Looper l;
    const juce::StringArray expected { "Rec New Loop", "Stack New Loop", "Add New Loop", "Rec Current Loop", "Play Current Loop",
                                       "Stop Current Loop", "Stack Current Loop", "Clear Current Loop", "Speed", "Tempo", "Pitch",
                                       "Resync", "Sync Lock", "Sync to DAW", "Stack Decay", "Thru", "Loops", "Next Loop", "Previous Loop" };
    const auto& params = l.looper.getParameters();
    ASSERT_EQ (params.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (params[i]->getName (64), expected[i]) << i;

    EXPECT_NEAR (l.looper.getControlParameter (VarnockProcessor::stackDecayParam)->getValueObject()->value.load(), -6.0f, 1.0e-3f);
    EXPECT_EQ (params[VarnockProcessor::masterSyncParam]->getValue(), 1.0f);
    EXPECT_EQ (params[VarnockProcessor::masterSyncParam]->getDefaultValue(), 1.0f);

    // One player at first: index 0, looping, armed to record and focused.
    ASSERT_EQ (l.looper.players.size(), 1);
    EXPECT_EQ (l.player (0).playMode.load(), 0);
    EXPECT_TRUE (l.player (0).armToRec);
    EXPECT_EQ (l.looper.getFocusedPlayerIndex(), 0);
}

// The presses and the switches tell the host they have two states; their values and how a
// press is heard stay those of a 0..1 parameter.
TEST (LooperProcessor, PressesAndSwitchesAreTwoStateParameters)
{
    Looper l;
    const juce::StringArray twoStates { "Rec New Loop", "Stack New Loop", "Add New Loop", "Rec Current Loop",
                                        "Play Current Loop", "Stop Current Loop", "Stack Current Loop",
                                        "Clear Current Loop", "Next Loop", "Previous Loop", "Resync", "Sync Lock",
                                        "Sync to DAW" };
    for (auto* p : l.looper.getParameters())
    {
        const auto name = p->getName (64);
        const bool two = twoStates.contains (name);
        EXPECT_EQ (p->isBoolean(), two) << name;
        EXPECT_EQ (p->isDiscrete(), two) << name;
        if (two)
            EXPECT_EQ (p->getNumSteps(), 2) << name;
    }
}

// A host's reset to default sets the normalised default the plug-in reports: it must give the
// value a fresh instance starts with, or a reset turns the live input up to full level.
TEST (LooperProcessor, EveryParameterReportsTheValueAFreshInstanceStartsWithAsItsDefault)
{
    // Built as a host builds it, and left as it starts (the harness opens "Thru" for its tests).
    std::unique_ptr<juce::AudioProcessor> fresh (createPluginFilter());
    auto* product = dynamic_cast<InternalPlugin*> (fresh.get());
    ASSERT_NE (product, nullptr);
    testing_helpers::runMessageLoopUntil ([&] { return ! product->isLoading(); }, 5000);

    // The values a fresh instance starts with, in the parameter's own units.
    struct Start { const char* name; float value; };
    const Start starts[] = { { "Thru", -48.8f }, { "Loops", 0.0f }, { "Stack Decay", -6.0f }, { "Speed", 0.0f },
                             { "Tempo", 1.0f }, { "Pitch", 0.0f }, { "Sync to DAW", 1.0f }, { "Sync Lock", 1.0f } };
    const auto named = [&] (const juce::String& name) -> MidiParam* {
        for (auto* p : fresh->getParameters())
            if (p->getName (64) == name)
                return dynamic_cast<MidiParam*> (p);
        return nullptr;
    };
    for (const auto& s : starts)
    {
        auto* p = named (s.name);
        ASSERT_NE (p, nullptr) << s.name;
        EXPECT_NEAR (p->getValueObject()->value.load(), s.value, 0.05f) << s.name;
    }

    for (auto* parameter : fresh->getParameters())
    {
        auto* p = dynamic_cast<MidiParam*> (parameter);
        ASSERT_NE (p, nullptr);
        const float start = p->getValueObject()->value.load();
        const auto& range = p->getNormalisableRange();
        EXPECT_NEAR (parameter->getDefaultValue(), parameter->getValue(), 1.0e-4f)
            << parameter->getName (64) << ": starts at " << start << ", its default is "
            << range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue()));

        // The host's reset: the default, set as the host sets any value.
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        testing_helpers::runMessageLoopFor (20);
        EXPECT_NEAR (p->getValueObject()->value.load(), start, 1.0e-3f * juce::jmax (1.0f, range.end - range.start))
            << parameter->getName (64) << " after a reset to default";
    }
}

TEST (LooperProcessor, CommandsAddRemoveAndStepThroughLoops)
{
    Looper l;
    l.press (VarnockProcessor::addNewLoopParam);
    l.press (VarnockProcessor::addNewLoopParam);
    l.press (VarnockProcessor::addNewLoopParam);
    ASSERT_EQ (l.looper.players.size(), 4);
    EXPECT_EQ (l.looper.getFocusedPlayerIndex(), 3);
    EXPECT_EQ (l.player (3).getClipLength(), bar);
    EXPECT_EQ (l.player (3).clip->buffer.getMagnitude (0, bar), 0.0f);

    // Next from the last wraps to the first, previous from the first to the last.
    l.press (VarnockProcessor::nextLoopParam);
    EXPECT_EQ (l.looper.getFocusedPlayerIndex(), 0);
    l.press (VarnockProcessor::previousLoopParam);
    EXPECT_EQ (l.looper.getFocusedPlayerIndex(), 3);

    // The current-loop parameters follow the focus.
    l.press (VarnockProcessor::previousLoopParam);
    l.settle();
    ASSERT_EQ (l.looper.getFocusedPlayerIndex(), 2);
    auto& speed = l.hostParam (VarnockProcessor::playSpeedParam);
    speed.setValueNotifyingHost (l.looper.getControlParameter (VarnockProcessor::playSpeedParam)->toNormalised (7.0f));
    EXPECT_FLOAT_EQ (l.player (2).valueOf (SamplePlayer::speedParam), 7.0f);
    EXPECT_FLOAT_EQ (l.player (0).valueOf (SamplePlayer::speedParam), 0.0f);

    // Clear empties a loop that holds audio, and removes one that holds none.
    auto* survivor = &l.player (1);
    l.press (VarnockProcessor::clearCurrentLoopParam);
    l.settle();
    EXPECT_EQ (l.looper.players.size(), 4);
    EXPECT_EQ (l.player (2).getClipLength(), 0);
    l.press (VarnockProcessor::previousLoopParam);
    l.press (VarnockProcessor::nextLoopParam);   // back on the emptied player 2
    l.press (VarnockProcessor::clearCurrentLoopParam);
    ASSERT_EQ (l.looper.players.size(), 3);
    EXPECT_EQ (l.looper.getFocusedPlayerIndex(), 2) << "the one after it has the focus";
    EXPECT_EQ (&l.player (1), survivor);

    // With one player left, clear never removes it.
    for (int guard = 0; guard < 8 && l.looper.players.size() > 1; ++guard)
    {
        l.press (VarnockProcessor::clearCurrentLoopParam);
        l.settle();
    }
    l.press (VarnockProcessor::clearCurrentLoopParam);
    EXPECT_EQ (l.looper.players.size(), 1);
}

TEST (LooperProcessor, ARecordedLoopPlaysBackAtItsLevelThroughTheLoopsStrip)
{
    Looper l;
    l.press (VarnockProcessor::recNewLoopParam);
    ASSERT_EQ (l.looper.players.size(), 2);
    ASSERT_TRUE (l.player (1).isRecording.load());

    l.run (2 * bar, sine);
    l.press (VarnockProcessor::recNewLoopParam);   // the take ends on its bar
    EXPECT_EQ (l.looper.players.size(), 2) << "a press during a take adds no loop";
    l.run (bar / 8, sine);
    l.settle();
    ASSERT_EQ (l.player (1).getClipLength(), 2 * bar);

    l.out.clear();
    l.run (2 * bar);
    EXPECT_TRUE (l.player (1).isPlaying());
    // Away from the seam's cross-fade the loop plays the sine at its level.
    EXPECT_NEAR (rms (l.out, bar / 2, bar + bar / 2), 0.5f / std::sqrt (2.0f), 0.01f);

    // The Loops strip carries it: at its lowest the loop is gone.
    l.hostParam (VarnockProcessor::loopsParam).setValueNotifyingHost (0.0f);
    l.out.clear();
    l.run (bar / 4);
    EXPECT_LT (rms (l.out, bar / 8, bar / 4), 1.0e-3f);
}

TEST (LooperProcessor, CommandsFromTheAudioThreadRunOnTheMessageThread)
{
    Looper l;
    l.run (bar / 8);
    std::size_t count = 1;
    ProductHarness::onAudioThread ([&] {
        for (int i = 0; i < 4; ++i)
            l.h.processBlock();
        ScopedAllocationCounter counter;
        // What a host's automation does from its processing call: set the value and tell
        // the listeners (JUCE's own listener list takes its lock around that call).
        for (int i = 0; i < 64; ++i)
        {
            const int index = i % 2 == 0 ? VarnockProcessor::addNewLoopParam : VarnockProcessor::nextLoopParam;
            for (float v : { 1.0f, 0.0f })
            {
                l.hostParam (index).setValue (v);
                l.looper.parameterValueChanged (index, v);
            }
            l.h.processBlock();
        }
        count = counter.getCount();
    });
    EXPECT_EQ (count, 0u);
    l.settle();
    // Presses between two polls are counted, at most eight of a kind at a time.
    EXPECT_GE (l.looper.players.size(), 9);
    EXPECT_GE (l.looper.getFocusedPlayerIndex(), 0);
}

TEST (LooperProcessor, ASceneOfRecordedLoopsPlaysTheSameInANewInstance)
{
    Looper source;
    ASSERT_NO_FATAL_FAILURE (source.recordTones (3));
    source.player (1).playPoints[3] = 0.3f;
    auto* gain = source.h.loadEffect (43, 0, *source.player (2).getEffectsHost());
    ASSERT_NE (gain, nullptr);
    gain->getControlParameter (0)->setParamValue (-6.0f);

    juce::MemoryBlock state;
    source.looper.getStateInformation (state);

    Looper restored;
    restored.looper.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] {
        if (! restored.loopsRestored (3))
            return false;
        auto* chain = restored.player (2).getEffectsHost();
        return chain->getPlugin (0) != nullptr && ! dynamic_cast<InternalPlugin*> (chain->getPlugin (0))->isLoading();
    }, 10000));
    EXPECT_FLOAT_EQ (restored.player (1).playPoints[3].load(), 0.3f);
    // Both launched on the same bar of the same host position play the same audio.
    const std::vector<float> outputs[2] = { source.launchTogether (3), restored.launchTogether (3) };
    for (size_t i = (size_t) bar / 2; i < outputs[0].size(); ++i)
        ASSERT_NEAR (outputs[1][i], outputs[0][i], 1.0e-4f) << i;
    EXPECT_GT (rms (outputs[0], bar, 2 * bar), 0.1f);
}

// A reopened session whose loop audio is gone from the product's folder says which file is
// missing, as a missing plug-in does, rather than showing an empty loop as if the take were lost.
TEST (LooperProcessor, AReopenedSessionNamesTheLoopAudioThatIsMissing)
{
    for (const bool removed : { false, true })
    {
        Looper source;
        ASSERT_NO_FATAL_FAILURE (source.recordTones (1));
        juce::MemoryBlock state;
        source.looper.getStateInformation (state);
        const auto audio = source.player (1).clip->getFile();
        ASSERT_TRUE (audio.existsAsFile());
        if (removed)
            ASSERT_TRUE (audio.deleteFile());

        juce::StringArray alerts;
        UserAlert::observer = [&] (const juce::String& text) { alerts.add (text); };
        Looper restored;
        restored.looper.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! restored.looper.isLoading() && restored.looper.players.size() == 2; }, 10000));
        testing_helpers::runPostedMessages();
        UserAlert::observer = nullptr;

        if (removed)
        {
            ASSERT_EQ (alerts.size(), 1) << alerts.joinIntoString (" | ");
            EXPECT_TRUE (alerts[0].contains ("\"" + audio.getFullPathName() + "\" is missing")) << alerts[0];
            EXPECT_EQ (restored.player (1).getClipLength(), 0);
        }
        else
        {
            EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString (" | ");
            EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return restored.loopsRestored (1); }, 10000));
        }
    }
}

// A state load told to stop while it waits for the message thread, which may be waiting for it,
// changes no player: taking them out without that lock would race the message thread's
// deliveries of their change messages.
TEST (LooperProcessor, AStoppedLoadThatCannotLockTheMessageThreadLeavesThePlayers)
{
    Looper l;
    while (l.looper.players.size() < 3)
        l.looper.addNewLoop();
    juce::ValueTree scene ("state");
    l.looper.saveScene (scene);
    auto root = scene.getChildWithName ("Varnock");
    for (auto name : { "player1", "player2" })
        root.removeChild (root.getChildWithName (name), nullptr);

    // Told to stop before it asks, the loader cannot have the lock: juce refuses it at once.
    struct Loader : juce::Thread
    {
        explicit Loader (std::function<void()> f) : juce::Thread ("scene loader"), job (std::move (f)) {}
        void run() override
        {
            signalThreadShouldExit();
            job();
        }
        std::function<void()> job;
    } loader ([&] { l.looper.loadScene (scene); });

    loader.startThread();
    ASSERT_TRUE (loader.waitForThreadToExit (5000));
    EXPECT_EQ (l.looper.players.size(), 3);
}
