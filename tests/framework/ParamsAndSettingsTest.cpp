/*
 * Checks how parameters steer their plug-in (live switching, automation recording, registration,
 * focus) and how the settings file is written and read back. The tests mostly call the plug-in's
 * callbacks directly, as a parameter or host would, and then look at the state left behind. The
 * settings tests rest on object lifetime: a plug-in that has read its settings writes them when it
 * is destroyed, so the end of a scope is the moment of saving. Loading happens on a worker, hence
 * waitUntilIdle before results are read.
 */
#include "effectshost/EffectsHost.h"
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "parameters/SeqAutomator.h"
#include "StateTestHelpers.h"

using namespace state_testing;

namespace
{
// Counts delivered messages rather than changes: a ChangeBroadcaster merges the changes made
// before its message is delivered into one callback.
class CountingListener : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

juce::File settingsFileOf (const juce::String& name)
{
    return settingsDir.getChildFile (name + ".settings");
}
} // namespace

TEST (ParamsAndHost, LiveSwitchFollowsHeldControls)
{
    for (bool live : { true, false })
    {
        ProbePlugin p;
        p.liveParam.updateValue (live ? 1.0f : 0.0f, false, 0.0);
        p.enabledParam.updateValue (0.0f, false, 0.0);

        // Each step is a parameter index and whether its gesture begins. The number of held
        // controls goes 1, 2, 1, 0, so with the live switch on the plug-in stays enabled until the
        // second release; with it off, enabled remains 0 throughout.
        const std::vector<std::pair<int, bool>> steps { { 0, true }, { 1, true }, { 0, false }, { 1, false } };
        const float expectedLive[] = { 1.0f, 1.0f, 1.0f, 0.0f };
        for (size_t i = 0; i < steps.size(); ++i)
        {
            p.parameterGestureChanged (steps[i].first, steps[i].second);
            EXPECT_EQ (p.enabledParam.getValue(), live ? expectedLive[i] : 0.0f) << live << " step " << i;
        }
    }
}

TEST (ParamsAndHost, LiveSwitchTurnsEnableIntoAMomentaryControl)
{
    ProbePlugin p;
    p.liveParam.updateValue (1.0f, false, 0.0);
    // The callback is called by hand, so the effect can be checked at once without running the
    // message loop.
    p.changeListenerCallback (&p.liveParam);
    EXPECT_EQ (p.enabledParam.midiButtonMode.load(), 2);
    EXPECT_EQ (p.enabledParam.getValueObject()->colour, juce::Colours::lightblue);

    p.liveParam.updateValue (0.0f, false, 0.0);
    p.changeListenerCallback (&p.liveParam);
    EXPECT_EQ (p.enabledParam.midiButtonMode.load(), 1);
    EXPECT_EQ (p.enabledParam.getValueObject()->colour, juce::Colours::gold);
    EXPECT_EQ (p.liveParam.getValue(), 0.0f);
}

TEST (ParamsAndHost, ArmedRecordingTurnsThePlainSlotIntoARecordingSequencer)
{
    ProbePlugin p;
    p.recordingAutomation = true;
    // Parameter 1 becomes a meta parameter, whose touch must not claim the modulation slot even
    // though recording is armed; the touch of parameter 0 then does.
    p.getControlParameter (1)->metaParameter = true;

    p.parameterGestureChanged (1, true);
    EXPECT_EQ (p.mods.getMod (0)->modType.load(), AutoMod::plainMod);

    p.parameterGestureChanged (0, true);
    // The slot is read again after the touch, because a modulator of another type now sits in it.
    // The cast gives null if it is still the plain one.
    auto* seq = dynamic_cast<SeqAutomator*> (p.mods.getMod (0).get());
    ASSERT_NE (seq, nullptr);
    EXPECT_TRUE (seq->recording.load());
    EXPECT_EQ (seq->target.load(), &p.param (0));
    EXPECT_EQ (p.param (0).getValueObject()->mod_scalars[0], 1.0f);
    EXPECT_NEAR (AutoMod::valueOf (seq->length), AutoMod::valueOf (p.placeholderBeatParam), 1e-4f);
    // Recording is ended before the plug-in is destroyed.
    seq->stopRecording();
}

TEST (ParamsAndHost, InitParamsRegistersOnlyNewParameters)
{
    ProbePlugin p;
    // The three parameters are registered already, so the first call adds none. After two more are
    // appended, the next call registers just those, in order, at indices 3 and 4.
    ASSERT_EQ (p.getParameters().size(), 3);
    p.initParams();
    EXPECT_EQ (p.getParameters().size(), 3);

    p.params.add (new MidiParam ("Extra1", juce::NormalisableRange<float> (0.0f, 1.0f)));
    p.params.add (new MidiParam ("Extra2", juce::NormalisableRange<float> (0.0f, 1.0f)));
    p.initParams();
    ASSERT_EQ (p.getParameters().size(), 5);
    EXPECT_EQ (p.getParameters()[3], p.getControlParameter (3));
    EXPECT_EQ (p.getParameters()[4], p.getControlParameter (4));
}

TEST (ParamsAndHost, FocusSendsOneChangeAndAChainlessObjectClearsIt)
{
    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));
    // The library's start-up request is answered first: its change message is not the focus's.
    auto& library = *product->sharedData->library;
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] {
        return library.hasStarted() && library.api.getNumOutstandingRequests() == 0 && ! library.api.isThreadRunning();
    }));
    testing_helpers::runMessageLoopFor (100);
    CountingListener listener;
    product->addChangeListener (&listener);
    product->focus();
    product->focus();
    // Waits for at least one message, so that a surplus shows up in the count below and not as a
    // timeout here.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return listener.count >= 1; }));
    testing_helpers::runMessageLoopFor (50);   // time for a second message, which must not come
    EXPECT_EQ (listener.count, 1);
    EXPECT_TRUE (product->isFocused());

    // Focus is shared between plug-ins: taking it here removes it from the product, although this
    // object belongs to no chain.
    ProbePlugin chainless;
    chainless.focus();
    EXPECT_TRUE (chainless.isFocused());
    EXPECT_FALSE (product->isFocused());
    EXPECT_EQ (product->getParameterName (0), product->getControlParameter (0) ? product->getControlParameter (0)->getName (100) : juce::String());
    // The listener was declared after the product and is destroyed before it, so it has to be
    // taken off the product first.
    product->removeChangeListener (&listener);
}

TEST (SettingsFile, RoundTripsFavouritesSwitchesMidiMapAndInversions)
{
    {
        // Nothing in this block saves explicitly; the file is written as the plug-in goes at the
        // closing brace.
        ProbePlugin p;
        p.isProductProcessor = true;
        p.loadSettingsIfNeeded();
        ASSERT_TRUE (waitUntilIdle (p));
        ASSERT_EQ (p.favorites.size(), 10);
        EXPECT_TRUE (p.settingsTree.getChildWithName ("Drive").isValid());

        // Three names where the list held ten. Reading them back fills the list up to ten again,
        // with empty names from index 3 on.
        p.favorites = { "One", "Two", "Three" };
        p.armToRec = true;
        p.liveParam.updateValue (1.0f, false, 0.0);
        p.param (0).mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, 21, 0), 0, 0.0f });
        p.param (1).inverted = true;
    }
    // With the shared object gone as well, the second plug-in can get these values from the file
    // alone.
    ASSERT_EQ (MySharedData::getNumLiveInstances(), 0);
    ASSERT_TRUE (settingsFileOf ("Probe Plug 5").existsAsFile());

    ProbePlugin p;
    p.isProductProcessor = true;
    p.loadSettingsIfNeeded();
    ASSERT_TRUE (waitUntilIdle (p));
    ASSERT_EQ (p.favorites.size(), 10);
    EXPECT_EQ (p.favorites[0], "One");
    EXPECT_EQ (p.favorites[2], "Three");
    EXPECT_EQ (p.favorites[3], "");
    EXPECT_TRUE (p.armToRec);
    EXPECT_EQ (p.liveParam.getValue(), 1.0f);
    // The worker asks the message thread to apply the switch; that message may still be queued.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return p.enabledParam.midiButtonMode.load() == 2; }, 2000));
    // One mapping was made and one must come back; a load that added to existing mappings twice
    // would show here.
    EXPECT_EQ (p.param (0).getNumMessages(), 1);
    EXPECT_TRUE (p.param (1).inverted.load());
    EXPECT_FALSE (p.param (0).inverted.load());
}

TEST (SettingsFile, NeverWrittenUnlessReadAndNeverOverAFolder)
{
    const auto file = settingsFileOf ("Probe Plug 5");
    ASSERT_TRUE (settingsDir.createDirectory());
    ASSERT_TRUE (file.replaceWithText ("previous"));
    {
        ProbePlugin p;
        p.isProductProcessor = true;   // settings never read: nothing is written
    }
    EXPECT_EQ (file.loadFileAsString(), "previous");

    // From here on a folder sits at the very path of the settings file.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    ASSERT_TRUE (file.getChildFile ("keep.txt").replaceWithText ("mine"));
    {
        ProbePlugin p;
        p.isProductProcessor = true;
        // The settings are read this time, so the plug-in would be entitled to write on its way
        // out; the folder in the way is what has to stop it.
        p.loadSettingsIfNeeded();
        ASSERT_TRUE (waitUntilIdle (p));
    }
    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (file.getChildFile ("keep.txt").loadFileAsString(), "mine");
}

TEST (ParamsAndHost, TouchFromAnotherThreadIsRecordedOnTheMessageThread)
{
    ProbePlugin p;
    p.recordingAutomation = true;

    std::thread audio ([&] { p.parameterGestureChanged (0, true); });
    // The gesture has fully returned by now. The slot is still plain because the change was only
    // queued, and this thread has not run its message loop yet.
    audio.join();
    EXPECT_EQ (p.mods.getMod (0)->modType.load(), AutoMod::plainMod);

    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&]
    {
        return p.mods.getMod (0)->modType.load() == AutoMod::sequencerMod;
    }));
    auto* seq = dynamic_cast<SeqAutomator*> (p.mods.getMod (0).get());
    ASSERT_NE (seq, nullptr);
    EXPECT_EQ (seq->target.load(), &p.param (0));
    seq->stopRecording();
}
