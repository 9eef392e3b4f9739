// External plug-ins in chain slots: the project's fixture VST3 and Debian's ZamComp LV2s.
#include "HostingTestHelpers.h"
#include "effectshost/PluginWindow.h"
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "../AllocationCounter.h"
#include "../ProductHarness.h"

using namespace hosting_testing;
using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;

namespace external_hosting_test
{
// Fixture for the tests below. Load errors reach a static observer that SetUp points at this
// object's alerts list; TearDown clears it before the object goes, so that no later error writes
// into a dead list. Windows a test leaves open are closed there too, so the next test starts with
// none.
class Hosting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PluginReferencer::loadErrorObserver = [this] (const juce::String& text) { alerts.add (text); };
    }
    void TearDown() override
    {
        PluginReferencer::loadErrorObserver = nullptr;
        PluginWindow::closeAll();
    }

    // Dereferences the slot's reference and its effect without a check, so call it after loadInto
    // has returned a plug-in.
    PluginEffect& effect (EffectsHost& c, int slot = 0) { return *c.getPluginRef (slot)->getEffect(); }

    juce::StringArray alerts;
    // A SharedResourcePointer's object lives as long as at least one share of it does. This share
    // keeps one MySharedData through the whole test; without it the known list could vanish
    // together with the short-lived shares taken in know() and described().
    juce::SharedResourcePointer<MySharedData> shared;
};

/** Runs a chain over n blocks of the test signal; returns the last block. */
juce::AudioBuffer<float> runChain (EffectsHost& chain, int blocks, int blockSize = 256, juce::int64* position = nullptr)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::int64 start = position != nullptr ? *position : 0;
    // The chain works in place, so each block is filled anew before it runs. With 8 blocks of 256
    // the returned block starts at sample 7 * 256 = 1792, the offset that the level checks use.
    for (int b = 0; b < blocks; ++b, start += blockSize)
    {
        fill (buffer, start);
        chain.processBlock (buffer, midi);
    }
    if (position != nullptr)
        *position = start;
    return buffer;
}

TEST_F (Hosting, MirrorsTakeTheHostedParametersNamesRangesAndUnits)
{
    EffectsHost chain;
    auto* instance = loadInto (chain, 0, fixture());
    ASSERT_NE (instance, nullptr);
    auto& e = effect (chain);
    ASSERT_EQ (e.getNumParams(), 12);
    EXPECT_TRUE (e.pluginIdentifier.startsWith ("VST3-VarnockFixture"));

    struct Row
    {
        int index;
        const char* id;
        const char* name;
        float start, end;
        const char* units;
    };
    // An id does not simply repeat the index: from index 10 on it is one higher, so index 10 is
    // plugEffectParam11. Parameters with a unit show their real range, -12 to 12 dB, the others 0
    // to 1.
    const Row rows[] = {
        { 0, "plugEffectParam0", "Gain", -12.0f, 12.0f, "dB" },
        { 1, "plugEffectParam1", "Trim", -12.0f, 12.0f, "dB" },
        { 2, "plugEffectParam2", "Mode", 0.0f, 1.0f, "" },
        { 3, "plugEffectParam3", "Bypass", 0.0f, 1.0f, "" },
        { 9, "plugEffectParam9", "Param 9", 0.0f, 1.0f, "" },
        { 10, "plugEffectParam11", "Param 10", 0.0f, 1.0f, "" },
        { 11, "plugEffectParam12", "Param 11", 0.0f, 1.0f, "" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.index);
        auto* mirror = e.getMidiParam (r.index);
        ASSERT_NE (mirror, nullptr);
        EXPECT_EQ (mirror->getParameterID(), r.id);
        EXPECT_EQ (mirror->getName (100), r.name);
        EXPECT_EQ (mirror->getNormalisableRange().start, r.start);
        EXPECT_EQ (mirror->getNormalisableRange().end, r.end);
        EXPECT_EQ (mirror->getLabel(), r.units);
        // Both sides are normalised values; the tolerance leaves room for the mirror's conversion
        // through its own range.
        EXPECT_NEAR (mirror->getValue(), instance->getParameters()[r.index]->getValue(), 1.0e-5f) << "starts where the plug-in is";
    }

    // The slot's handles follow the mirrors, and control ids reach them.
    EXPECT_EQ (chain.getControlParameterName (2000), "Gain");
    // The same object is required, not an equal value: the slot's handle and the effect's mirror
    // share one value.
    EXPECT_EQ (chain.getSlot (0)->getMidiParam (0)->getValueObject(), e.getMidiParam (0)->getValueObject());
}

TEST_F (Hosting, AMirrorAndItsParameterFollowEachOtherBothWays)
{
    EffectsHost chain;
    auto* instance = loadInto (chain, 0, fixture());
    ASSERT_NE (instance, nullptr);
    auto& e = effect (chain);
    auto* gain = instance->getParameters()[0];
    auto* flip = instance->getParameters()[2];
    auto* tenth = instance->getParameters()[10];

    // updateValue gets a normalised value here, while setParamValue in the later tests gets
    // decibels.
    e.getMidiParam (0)->updateValue (0.75f, true, 0.0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return std::abs (gain->getValue() - 0.75f) < 1.0e-4f; }));
    e.getMidiParam (10)->updateValue (0.25f, true, 0.0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return std::abs (tenth->getValue() - 0.25f) < 1.0e-4f; })) << "mirrors past the tenth too";

    // The plug-in reports from a thread of its own; the mirror follows on the message thread.
    std::thread reporter ([&] { flip->setValueNotifyingHost (1.0f); });
    // Joined before the loop turns, so the report is complete and the thread no longer touches the
    // locals it captured by reference.
    reporter.join();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return e.getMidiParam (2)->getValue() == 1.0f; }));
    // An old mirror value sent back to the plug-in would arrive while the loop runs. Without this
    // pause the next check could pass before such an echo had its chance.
    runMessageLoopFor (50);
    EXPECT_EQ (flip->getValue(), 1.0f) << "no echo undoes it";
}

TEST_F (Hosting, ZamCompX2InASlotSoundsAsHostedDirectlyAndZamCompFeedsBothSides)
{
    // The same plug-in runs twice on the same signal, once in a slot and once called directly, and
    // the two outputs are compared sample by sample.
    const auto x2 = zamCompX2();
    EffectsHost chain;
    chain.prepareToPlay (48000.0, 256);
    ASSERT_NE (loadInto (chain, 0, x2), nullptr);

    juce::String error;
    auto direct = shared->pluginFormats().createPluginInstance (x2, 48000.0, 256, error);
    ASSERT_NE (direct, nullptr) << error;
    // Only the first input and output bus are set to stereo; further buses keep what the plug-in
    // chose. The layout has to be in place before prepareToPlay.
    auto layout = direct->getBusesLayout();
    layout.inputBuses.getReference (0) = layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    direct->setBusesLayout (layout);
    direct->prepareToPlay (48000.0, 256);

    // processBlock works in place, so the direct buffer needs a channel for each input the plug-in
    // has, and at least the two that are compared.
    juce::AudioBuffer<float> viaSlot (2, 256), alone (juce::jmax (2, direct->getTotalNumInputChannels()), 256);
    juce::MidiBuffer midi;
    float worst = 0.0f, level = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        fill (viaSlot, b * 256);
        alone.clear();
        fill (alone, b * 256);
        chain.processBlock (viaSlot, midi);
        direct->processBlock (alone, midi);
        // The first 8 blocks, 2048 samples, are left out of the comparison, which is well past the
        // fade.
        if (b < 8)
            continue;   // the slot fades in over 1000 samples
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
            {
                worst = juce::jmax (worst, std::abs (viaSlot.getSample (c, i) - alone.getSample (c, i)));
                level = juce::jmax (level, std::abs (alone.getSample (c, i)));
            }
    }
    // Two silent outputs would agree perfectly, so the level check comes first to show that there
    // is a signal to compare.
    EXPECT_GT (level, 0.05f);
    EXPECT_LT (worst, 1.0e-5f);

    EffectsHost mono;
    mono.prepareToPlay (48000.0, 256);
    // This one has a single output channel, yet the chain's buffer has two; the second must be
    // filled from the first instead of keeping the dry input.
    auto* comp = loadInto (mono, 0, zamComp());
    ASSERT_NE (comp, nullptr);
    EXPECT_EQ (comp->getTotalNumOutputChannels(), 1) << "keeps its own layout";
    const auto out = runChain (mono, 40);
    EXPECT_GT (out.getMagnitude (1, 0, 256), 0.05f);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << "its one output feeds both sides";
}

TEST_F (Hosting, AFailedLoadLeavesThePreviousPluginPlayingAndSaysSoOnce)
{
    EffectsHost chain;
    chain.prepareToPlay (48000.0, 256);
    auto* playing = loadInto (chain, 0, fixture());
    ASSERT_NE (playing, nullptr);
    // Gain runs from -12 to 12 dB, so 6 dB is (6 + 12) / 24 = 0.75 normalised, which passes the
    // 0.7 waited for below.
    effect (chain).getMidiParam (0)->setParamValue (6.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return playing->getParameters()[0]->getValue() > 0.7f; }));

    const auto bundle = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("Corrupt", ".vst3");
    // A VST3 bundle on Linux keeps its binary under Contents/x86_64-linux, named after the bundle.
    // With the right path the load gets as far as the text that stands in for a library.
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    ASSERT_TRUE (binary.getParentDirectory().createDirectory());
    ASSERT_TRUE (binary.replaceWithText ("not a plug-in"));

    // Builds a description by hand, without a scan, since these plug-ins cannot be scanned.
    // `listed` decides whether the known list holds it, and with that whether a failed load is
    // reported.
    const auto described = [] (const juce::String& format, const juce::String& file, bool listed) {
        juce::PluginDescription d;
        d.name = "Broken";
        d.pluginFormatName = format;
        d.fileOrIdentifier = file;
        d.uniqueId = 4711;
        d.category = "Fx";
        if (listed)
            juce::SharedResourcePointer<MySharedData>()->knownPluginList.addType (d);
        return d;
    };
    // An empty alert means that nothing may be said at all; otherwise the text is a prefix, as the
    // end of the message may vary.
    struct Case
    {
        const char* what;
        juce::PluginDescription description;
        juce::String alert;
    };
    const Case cases[] = {
        { "corrupt bundle", described ("VST3", bundle.getFullPathName(), true), "Sorry, Plugin cannot load.\n\n" },
        { "unknown identifier", described ("VST3", "/nowhere/Unknown.vst3", false), {} },
        { "Audio Unit", described ("AudioUnit", "AudioUnit:Effects/aufx,Brkn,Tarn", true),
          "Sorry, Plugin cannot load.\n\nNo compatible plug-in format exists for this plug-in" },
        { "file gone since the scan", described ("VST3", "/nowhere/Gone.vst3", true),
          "Sorry, Plugin cannot load.\n\nThe plug-in file \"/nowhere/Gone.vst3\" is missing" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Emptied before each load, because the size check below counts the alerts of this case
        // alone.
        alerts.clear();
        chain.getSlot (0)->loadPlugin (c.description, false);
        // With an alert expected the wait ends as soon as it comes. Silence has no such signal, so
        // that case waits its full time.
        if (c.alert.isNotEmpty())
            EXPECT_TRUE (runMessageLoopUntil ([&] { return ! alerts.isEmpty(); }));
        else
            runMessageLoopFor (500 * testing_helpers::slowdown);
        runMessageLoopFor (100);   // time for an alert that must not come, or a second one

        if (c.alert.isEmpty())
            EXPECT_TRUE (alerts.isEmpty());
        else
        {
            ASSERT_EQ (alerts.size(), 1);
            EXPECT_TRUE (alerts[0].startsWith (c.alert)) << alerts[0];
        }

        EXPECT_EQ (chain.getPlugin (0), playing) << "the previous plug-in stays";
        const auto out = runChain (chain, 8);
        // runChain starts again at sample 0, so sample 100 of the last block is tone sample 1892,
        // times about 1.995 for +6 dB. Trim, moved below in the first case, is not expected to
        // change this level in the later ones.
        EXPECT_NEAR (out.getSample (0, 100), tone (0, 7 * 256 + 100) * juce::Decibels::decibelsToGain (6.0f), 2.0e-3f);
        // It still follows its mirrors.
        effect (chain).getMidiParam (1)->setParamValue (-3.0f);
        // -3 dB is (-3 + 12) / 24 = 0.375 normalised.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return std::abs (playing->getParameters()[1]->getValue() - 0.375f) < 1.0e-3f; }));
    }
    bundle.deleteRecursively();
}

TEST_F (Hosting, ReplacingZamCompX2TwentyTimesNeitherAllocatesNorWaitsOnTheAudioThread)
{
    // Two different plug-ins take turns. loadInto waits for the slot to show the new identifier,
    // so reloading the same one would end that wait before any swap had happened.
    const juce::PluginDescription pair[] = { zamCompX2(), zamComp() };
    EffectsHost chain;
    chain.prepareToPlay (48000.0, 256);
    ASSERT_NE (loadInto (chain, 0, pair[0]), nullptr);

    std::atomic<bool> stop { false };
    std::atomic<size_t> counted { 0 };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Room is reserved ahead of the counting, as are the 8 warm-up blocks below: what the
        // chain allocates on its first blocks is not part of the figure.
        midi.ensureSize (4096);
        juce::int64 position = 0;
        for (int warm = 0; warm < 8; ++warm, position += 256)
        {
            fill (buffer, position);
            chain.processBlock (buffer, midi);
        }
        ScopedAllocationCounter counter;
        while (! stop.load())
        {
            fill (buffer, position);
            position += 256;
            chain.processBlock (buffer, midi);
            ++blocks;
        }
        // Stored once the loop has ended, so the main thread must join before it reads the figure.
        counted = counter.getCount();
    });

    // EXPECT, not ASSERT: returning early would destroy a std::thread that is still joinable,
    // which terminates the program. Slot 0 starts with pair[0], so i = 1 brings in pair[1] first.
    for (int i = 1; i <= 20; ++i)
        EXPECT_NE (loadInto (chain, 0, pair[i % 2]), nullptr) << i;
    // Lets the audio thread run on after the last swap. The result is not checked here, so a
    // timeout still goes on to stop and join the thread.
    runMessageLoopUntil ([&] { return blocks.load() > 50; }, 5000 * testing_helpers::slowdown);
    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (counted.load(), 0u);
}

TEST_F (Hosting, OneWindowPerInstanceGenericWithoutEditorAndClosedWithItsInstance)
{
    // Held by pointer so that the chain can be deleted in the middle of the test.
    auto chain = std::make_unique<EffectsHost>();
    auto* instance = loadInto (*chain, 0, fixture());
    ASSERT_NE (instance, nullptr);

    auto* first = PluginWindow::getWindowFor (instance, false);
    auto* again = PluginWindow::getWindowFor (instance, false);
    EXPECT_EQ (first, again);
    ASSERT_EQ (activePluginWindows.size(), 1);
    // JUCE's generic editor is the fallback for a plug-in without one, so a failed cast here means
    // that the plug-in's own editor is shown.
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (first->getContentComponent()), nullptr) << "its own editor";

    auto* bare = loadInto (*chain, 1, fixture (false));
    ASSERT_NE (bare, nullptr);
    auto* generic = PluginWindow::getWindowFor (bare, false);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (generic->getContentComponent()), nullptr);
    EXPECT_EQ (activePluginWindows.size(), 2);

    // Removing the plug-in closes its window; deleting the chain closes the rest.
    chain->getSlot (0)->removePlugin();
    // The window goes while the message loop runs, so this is polled. Deleting the chain below
    // must close its windows at once: no loop runs before that check.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return activePluginWindows.size() == 1; }));
    EXPECT_EQ (activePluginWindows[0], generic);
    chain.reset();
    EXPECT_TRUE (activePluginWindows.isEmpty());
}

TEST_F (Hosting, ProductStateBringsBackTheFixtureInTheMasterChainAndZamCompInAPlayersChain)
{
    using testing_helpers::ProductHarness;
    const auto fx = fixture();
    const auto comp = zamComp();
    // Outlives the first product, which is destroyed at the end of the block, so the second one
    // has nothing but these bytes to restore from.
    juce::MemoryBlock state;
    {
        ProductHarness a;
        ASSERT_NE (loadInto (a.chain(), 0, fx), nullptr);
        effect (a.chain()).getMidiParam (0)->setParamValue (6.0f);
        auto* looper = dynamic_cast<VarnockProcessor*> (&a.get());
        ASSERT_NE (looper, nullptr);
        auto* playerChain = looper->players[0]->getEffectsHost();
        auto* zc = loadInto (*playerChain, 0, comp);
        ASSERT_NE (zc, nullptr);
        // Set on the hosted instance itself, not through its mirror, so saving must pick up a
        // change that came from the plug-in's side.
        zc->getParameters()[0]->setValueNotifyingHost (0.3f);
        // An LV2 instance takes a new port value as it runs.
        playerChain->prepareToPlay (48000.0, 256);
        runChain (*playerChain, 4);
        runMessageLoopFor (100);
        // The state is taken only after the gain has reached the plug-in; read earlier, it could
        // still hold the old value.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return a.chain().getPlugin (0)->getParameters()[0]->getValue() > 0.7f; }));
        a.get().getStateInformation (state);
    }

    ProductHarness b;
    b.get().setStateInformation (state.getData(), (int) state.getSize());
    auto* looper = dynamic_cast<VarnockProcessor*> (&b.get());
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        // Plug-ins load after setStateInformation has returned, and the player list may still be
        // empty, so its size is tested before the first player is used.
        return b.chain().getPlugin (0) != nullptr && looper->players.size() > 0 && looper->players[0]->getEffectsHost()->getPlugin (0) != nullptr;
    },
                                      10000 * testing_helpers::slowdown));

    auto* restored = b.chain().getPlugin (0);
    EXPECT_EQ (restored->getName(), "VarnockFixture");
    EXPECT_NEAR (restored->getParameters()[0]->getValue(), 0.75f, 1.0e-4f);
    // The mirror holds 6 dB in its value object while the plug-in reports the same setting as
    // 0.75.
    EXPECT_NEAR (effect (b.chain()).getMidiParam (0)->getValueObject()->value.load(), 6.0f, 1.0e-3f);
    // An LV2 instance takes restored port values as it runs.
    auto& playerChain = *looper->players[0]->getEffectsHost();
    playerChain.prepareToPlay (48000.0, 256);
    EXPECT_GT (runChain (playerChain, 8).getMagnitude (1, 0, 256), 0.01f) << "ZamComp sounds on both sides";
    EXPECT_TRUE (runMessageLoopUntil ([&] {
        // Fetched anew on every turn, since the slot may exchange its instance while the loop
        // runs.
        auto* z = playerChain.getPlugin (0);
        return z != nullptr && std::abs (z->getParameters()[0]->getValue() - 0.3f) < 1.0e-3f;
    }));
    auto* zc = playerChain.getPlugin (0);
    ASSERT_NE (zc, nullptr);
    EXPECT_TRUE (zc->getName().containsIgnoreCase ("ZamComp"));
    EXPECT_NEAR (zc->getParameters()[0]->getValue(), 0.3f, 1.0e-3f) << "its setting came back";

    // And it sounds: +6 dB through the master chain.
    b.chain().prepareToPlay (48000.0, 256);
    const auto out = runChain (b.chain(), 8);
    EXPECT_NEAR (out.getSample (0, 100), tone (0, 7 * 256 + 100) * juce::Decibels::decibelsToGain (6.0f), 2.0e-3f);
}
}   // namespace external_hosting_test
