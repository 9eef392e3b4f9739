/*
 * Tests the plugin base class and the product built on it, from bus layouts and descriptions to
 * audio, threads and teardown. Products come from the plugin entry point and own an effects chain,
 * while a directly constructed VarnockProcessor stands for an inner instance without one. Live
 * products hold one common shared state, so tests that count its instances rely on earlier ones
 * having released theirs. Settings load in the background and many notifications arrive through
 * the message loop, so the tests pump messages until a condition holds before they check results.
 */
#include "ProductHarness.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginReferencer.h"
#include "effectshost/PluginWindow.h"
#include "engine/PluginProcessor.h"
#include "framework/GainProcessor.h"
#include "framework/InternalPlugin.h"
#include "framework/MySharedData.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

namespace
{
// createPluginFilter is the function through which JUCE's wrappers create the plugin. It returns a
// raw pointer that the caller owns, hence the unique_ptr.
std::unique_ptr<InternalPlugin> makeProduct()
{
    return std::unique_ptr<InternalPlugin> (dynamic_cast<InternalPlugin*> (createPluginFilter()));
}

/** A subclass that sets nothing: no type, no input bus. */
class BareInstrument : public InternalPlugin
{
public:
    // Background work must end while this class's overrides can still be called, which is no
    // longer so in the base's destructor.
    ~BareInstrument() override { stopBackgroundWork(); }
    BareInstrument() : InternalPlugin (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)) {}
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createNativeUI() override { return new juce::Component(); }
};

// Without hasInputBus the layout has no input bus at all and the first argument is ignored. That
// differs from a disabled input, which is a bus that exists with zero channels; both are tested.
juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out, bool hasInputBus = true)
{
    juce::AudioProcessor::BusesLayout layout;
    if (hasInputBus)
        layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// JUCE delivers change callbacks on the message thread, where these tests also run, so a plain int
// is enough for the count.
class CountingListener : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
}   // namespace

TEST (InternalPlugin, BusLayoutsAcceptMatchingMonoOrStereoWithInput)
{
    VarnockProcessor looper;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto three = juce::AudioChannelSet::createLCR();

    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    const Case cases[] = {
        { "mono/mono", layoutOf (mono, mono), true },
        { "stereo/stereo", layoutOf (stereo, stereo), true },
        { "stereo in, mono out", layoutOf (stereo, mono), false },
        { "mono in, stereo out", layoutOf (mono, stereo), false },
        { "no input bus", layoutOf ({}, stereo, false), false },
        { "disabled input", layoutOf (juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled()), false },
        { "three channels", layoutOf (three, three), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (looper.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST (InternalPlugin, DescribesItselfAsNativePluginOfItsType)
{
    auto product = makeProduct();
    juce::PluginDescription d;
    // Both fields are filled beforehand to tell overwriting from leaving alone: the format name
    // must be replaced, the shared container flag must survive.
    d.pluginFormatName = "left alone";
    d.hasSharedContainer = true;
    product->fillInPluginDescription (d);

    EXPECT_EQ (d.name, "Varnock");
    EXPECT_EQ (d.descriptiveName, "Varnock");
    EXPECT_EQ (d.fileOrIdentifier, "Varnock");
    EXPECT_EQ (d.pluginFormatName, "custom");
    EXPECT_EQ (d.category, "Native");
    EXPECT_EQ (d.manufacturerName, "Tarnwick Software");
    EXPECT_EQ (d.version, "9.0.7");
    EXPECT_EQ (d.uniqueId, 30);
    EXPECT_EQ (d.lastFileModTime, juce::Time (0));
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_FALSE (d.isInstrument);
    EXPECT_TRUE (d.hasSharedContainer);

    // With no type set, the id falls back to -1 and the name to the base's own. A plugin without
    // an input bus is expected to describe itself as an instrument.
    BareInstrument bare;
    juce::PluginDescription b;
    bare.fillInPluginDescription (b);
    EXPECT_EQ (b.uniqueId, -1);
    EXPECT_EQ (b.name, "Plugin");
    EXPECT_TRUE (b.isInstrument);
}

TEST (InternalPlugin, FixedAnswersOfTheProcessorInterface)
{
    VarnockProcessor looper;
    EXPECT_EQ (looper.getNumPrograms(), 1);
    // The one program is the current one, and it is named even before a preset is loaded.
    EXPECT_EQ (looper.getCurrentProgram(), 0);
    EXPECT_EQ (looper.getProgramName (0), InternalPlugin::untitledProgramName);
    // An index beyond the single program gives an empty name rather than that of the current one.
    EXPECT_EQ (looper.getProgramName (3), "");
    // Channel indices start at 0 but the names shown count from 1.
    EXPECT_EQ (looper.getInputChannelName (0), "1");
    EXPECT_EQ (looper.getOutputChannelName (1), "2");
    EXPECT_DOUBLE_EQ (looper.getTailLengthSeconds(), 1.0);
    EXPECT_TRUE (looper.acceptsMidi());
    EXPECT_FALSE (looper.producesMidi());
    EXPECT_TRUE (looper.hasEditor());

    // Both strips carry the base's name, whatever the subclass is called.
    EXPECT_EQ (looper.inNode.getName(), "Plugin");
    EXPECT_EQ (looper.outNode.getName(), "Plugin");
}

// A host takes the processor out of play before it terminates its controller, and puts it
// back with prepareToPlay: in between, what the parameters tell the host on their own waits.
TEST (InternalPlugin, ReleasedProcessorTellsTheHostNothingUntilPreparedAgain)
{
    testing_helpers::ProductHarness harness;
    auto& product = harness.get();
    struct Heard : juce::AudioProcessorListener
    {
        // Atomic because the host callback may come from whichever thread changes the parameter.
        std::atomic<int> values { 0 };
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++values; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } heard;
    product.addListener (&heard);
    auto* decay = dynamic_cast<MidiParam*> (product.getParameters()[VarnockProcessor::stackDecayParam]);
    ASSERT_NE (decay, nullptr);

    // A value from the audio thread waits in the shared timer as the host releases the processor.
    std::thread audio ([decay] { decay->updateValue (0.25f, true, 0.0); });
    // The update is finished before the release, and no messages are pumped in between, so the
    // notification is still pending when the processor goes out of play.
    audio.join();
    product.releaseResources();
    // 100 ms is time for the pending notification to come out if the release did not hold it back.
    testing_helpers::runMessageLoopFor (100);
    EXPECT_EQ (heard.values.load(), 0);

    product.prepareToPlay (48000.0, 256);
    // The value set before the release must arrive now: it is held back, not dropped.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return heard.values.load() > 0; }));
    // The listener is destroyed before the harness, since locals go in reverse order, so it has to
    // be taken off the product first.
    product.removeListener (&heard);
}

TEST (InternalPlugin, BuiltInParametersStartAsDocumentedAndStayOffTheHostList)
{
    VarnockProcessor looper;
    EXPECT_EQ (looper.enabledParam.getName (100), "Enabled");
    EXPECT_EQ (looper.enabledParam.id, "intPlugEnabled");
    EXPECT_EQ (looper.enabledParam.getValue(), 1.0f);
    EXPECT_TRUE (looper.enabledParam.isBoolean());
    EXPECT_EQ (looper.enabledParam.settingsScope, 1);
    EXPECT_EQ (looper.enabledParam.midiButtonMode.load(), 1);

    // The value object holds the value in its own unit, while getValue and getDefaultValue use
    // 0..1. So 100 % here and the default of 1.0 below are the same setting.
    EXPECT_EQ (looper.mixParam.getValueObject()->value.load(), 100.0f);
    EXPECT_EQ (looper.mixParam.getLabel(), "%");
    EXPECT_EQ (looper.mixParam.getDefaultValue(), 1.0f);

    EXPECT_EQ (looper.liveParam.id, "live");
    EXPECT_EQ (looper.liveParam.getName (100), "Live");
    EXPECT_EQ (looper.liveParam.getValue(), 0.0f);
    EXPECT_TRUE (looper.liveParam.isBoolean());

    EXPECT_EQ (looper.gainParam.getLabel(), "dB");
    EXPECT_EQ (looper.gainParam.getNormalisableRange().start, -20.0f);
    EXPECT_EQ (looper.gainParam.getNormalisableRange().end, 20.0f);

    EXPECT_NEAR (looper.placeholderBeatParam.getValueObject()->value.load(), 1.0f, 1.0e-6f);
    EXPECT_EQ (looper.placeholderBeatParam.getLabel(), "meas");
    EXPECT_EQ (looper.placeholderBeatParam.valueStyle, "1/");
    EXPECT_EQ (looper.placeholderBeatParam.valueNames.size(), 5);
    EXPECT_TRUE (looper.placeholderSwitchParam.isBoolean());

    // Compares addresses, not names: a subclass may still show a built-in to the host through a
    // proxy parameter, as MixShowingEffect does further down.
    for (auto* p : looper.getParameters())
        for (auto* builtIn : { &looper.enabledParam, &looper.gainParam, &looper.mixParam, &looper.liveParam })
            EXPECT_NE (p, builtIn);
}

TEST (InternalPlugin, EnabledParameterAnnouncesTheObjectOnceConstructed)
{
    // The gain stage: the looper also passes on its players' announcements.
    GainProcessor gain;
    CountingListener listener;
    // The listener can join only after the constructor has returned, so an announcement sent from
    // inside the constructor would miss it. One that arrives must have been sent later, from the
    // message loop.
    gain.addChangeListener (&listener);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return listener.count > 0; }));
    // Leaves time for a second announcement, without which the count of exactly 1 would prove
    // little.
    testing_helpers::runMessageLoopFor (50);
    gain.removeChangeListener (&listener);
    EXPECT_EQ (listener.count, 1);
}

TEST (InternalPlugin, NullPlayHeadIsAcceptedBecauseHostsPassOnePerBlock)
{
    VarnockProcessor looper;
    // Destroyed before the looper, being declared after it; setting null at the end means the
    // looper does not outlive a play head it still points to.
    testing_helpers::FakePlayHead host;
    looper.setPlayHead (&host);
    EXPECT_EQ (looper.getPlayHead(), &host);
    looper.setPlayHead (nullptr);
    EXPECT_EQ (looper.getPlayHead(), nullptr);
}

TEST (PluginEntry, ProductHasFourSlotMasterChain)
{
    auto product = makeProduct();
    ASSERT_NE (product, nullptr);
    EXPECT_TRUE (product->isProductProcessor);

    auto* chain = product->getEffectsHost();
    ASSERT_NE (chain, nullptr);
    EXPECT_EQ (chain->getName(), "FXHost");
    EXPECT_EQ (chain->displayName, "Effects Host");
    ASSERT_EQ (chain->getNumSlots(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (chain->getPlugin (i), nullptr) << i;
        // The first slot carries the chain's name, the others its display name.
        EXPECT_EQ (chain->getSlot (i)->hostName, i == 0 ? "FXHost" : "Effects Host") << i;
    }

    // The background settings job reads the product's own settings (it replaces the tree).
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! product->isLoading(); }));
    EXPECT_EQ (product->settingsTree["pluginName"].toString(), product->getName());
}

TEST (PluginEntry, OnlyTheProductIsMarkedAndGetsAChainOfItsOwn)
{
    auto product = makeProduct();
    VarnockProcessor inner;
    EXPECT_TRUE (product->isProductProcessor);
    EXPECT_FALSE (inner.isProductProcessor);
    EXPECT_EQ (inner.getEffectsHost(), nullptr);
    EXPECT_NE (product->getEffectsHost(), nullptr);
}

TEST (PluginEntry, InstancesShareOneSharedStateDestroyedWithTheLast)
{
    // Guards the counts below: shared state left alive by an earlier test would make them
    // meaningless.
    ASSERT_EQ (MySharedData::getNumLiveInstances(), 0);
    auto first = makeProduct();
    auto second = makeProduct();
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 1);
    EXPECT_EQ (&first->sharedData.get(), &second->sharedData.get());
    // The shared state is common to both products, but each has a chain of its own, even though
    // the chains have the same name.
    EXPECT_NE (first->getEffectsHost(), second->getEffectsHost());
    EXPECT_EQ (second->getEffectsHost()->getName(), "FXHost");

    // The first product goes first, so the shared state has to outlive the instance that was there
    // when it was created.
    first.reset();
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 1);
    second.reset();
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 0);
}

TEST (PluginEntry, ProductPassesAudioAndFollowsTheHostTransport)
{
    auto product = makeProduct();
    // Preparing the product must also publish the sample rate and block size in the shared state.
    product->prepareToPlay (48000.0, 256);
    EXPECT_EQ (product->sharedData->currentSampleRate.load(), 48000.0);
    EXPECT_EQ (product->sharedData->currentBlockSize.load(), 256);
    // The settings file is read in the background first; meanwhile the output fades to dry.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! product->isLoading(); }));

    testing_helpers::FakePlayHead host;
    host.bpm = 97.0;
    product->setPlayHead (&host);
    testing_helpers::ProductHarness::openThru (*product);

    // The second channel is shifted by one radian, so swapped or mixed channels would fail the
    // comparison as well as a changed level.
    juce::AudioBuffer<float> buffer (2, 256), input (2, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            input.setSample (c, i, std::sin (0.05f * (float) i + (float) c));
    juce::MidiBuffer midi;
    // New strips fade in over 100 ms; after that the block passes unchanged.
    for (int block = 0; block < 25; ++block)
    {
        // processBlock works in place, so the input is copied in afresh for every block. 25 blocks
        // of 256 samples are 6400 samples, or 133 ms at 48 kHz, which is past the 100 ms fade; the
        // comparison looks at the last block.
        buffer.makeCopyOf (input);
        product->processBlock (buffer, midi);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));
    // The tempo travels from the host's play head through processBlock to the shared one. The
    // fallback of 0 makes a missing tempo fail.
    EXPECT_EQ (product->sharedData->playHead.getPositionInfo().getBpm().orFallback (0.0), 97.0);
}

TEST (PluginEntry, EditorOpensAroundTheNativeView)
{
    auto product = makeProduct();
    // The caller owns the editor. It is declared after the product and so destroyed before it, as
    // JUCE requires of an editor and its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (product->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
}

TEST (PluginEntry, HostThreadCanCreateAndDeleteTheProduct)
{
    // Set as the last step on the host thread: once the test thread reads true, the product
    // written before it is visible there too.
    std::atomic<bool> done { false };
    std::unique_ptr<InternalPlugin> product;
    testing_helpers::HostThread making ([&] {
        product = makeProduct();
        done = true;
    });
    // Pumps messages instead of blocking on the thread, so anything the construction hands to the
    // message thread can run meanwhile.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return done.load(); }, 10000));
    ASSERT_NE (product, nullptr);
    EXPECT_EQ (product->getEffectsHost()->getNumSlots(), 4);

    // Cleared before the second thread starts, or the wait below would end at once on the flag
    // left by the first.
    done = false;
    testing_helpers::HostThread releasing ([&] {
        product.reset();
        done = true;
    });
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return done.load(); }, 10000));
    // The shared state goes on the message thread (see SharedDataHold).
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([] { return MySharedData::getNumLiveInstances() == 0; }, 10000));
}

TEST (PluginEntry, AProductDeletedOnAHostThreadTakesNoCallbackWhileItGoes)
{
    // A second instance keeps the shared library, and its broadcaster, alive. Its change
    // messages stream in on the message thread while a host thread deletes the first product
    // and its loops; under the thread sanitizer a callback into the half-deleted product fails.
    auto keeper = makeProduct();
    ASSERT_NE (keeper->sharedData->library, nullptr);
    auto& api = keeper->sharedData->library->api;

    // Sends a change message every millisecond from the message thread. It is declared after the
    // keeper and so destroyed first, which keeps its reference to the broadcaster valid for as
    // long as the timer runs.
    struct Streamer : juce::Timer
    {
        juce::ChangeBroadcaster& source;
        explicit Streamer (juce::ChangeBroadcaster& s) : source (s) { startTimer (1); }
        ~Streamer() override { stopTimer(); }
        void timerCallback() override { source.sendChangeMessage(); }
    } streamer (api);

    for (int round = 0; round < 4; ++round)
    {
        auto product = makeProduct();
        auto* looper = dynamic_cast<VarnockProcessor*> (product.get());
        ASSERT_NE (looper, nullptr);
        for (int i = 0; i < 4; ++i)
            looper->addNewLoop();
        // Lets the messages flow to the product and its new loops for a while, so that deletion
        // starts with the stream already running.
        testing_helpers::runMessageLoopFor (20);

        std::atomic<bool> done { false };
        testing_helpers::HostThread releasing ([&] {
            product.reset();
            done = true;
        });
        // Pumping here is what makes the test work: the change messages are delivered on this
        // thread while the other one runs the destructors.
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return done.load(); }, 10000)) << "round " << round;
    }
}

TEST (PluginEntry, TheProductClosesOnlyTheWindowsOfWhatItHostsWhenItGoes)
{
    auto product = makeProduct();
    auto inner = std::make_unique<VarnockProcessor>();
    // The windows put themselves on the global list, so no pointer is kept here. They would stay
    // on it after the test, which is why closeAll comes at the end.
    new PluginWindow ("hosted", inner.get());
    new PluginWindow ("another", nullptr);
    ASSERT_EQ (activePluginWindows.size(), 2);

    inner.reset();
    // The inner processor is not a product, so its going away closes nothing, not even the window
    // opened for it.
    EXPECT_EQ (activePluginWindows.size(), 2);
    // Neither window shows an instance in the product's chains: another instance's stay open.
    product.reset();
    EXPECT_EQ (activePluginWindows.size(), 2);
    PluginWindow::closeAll();
}

namespace
{
/** An effect-like subclass that shows the base's "Mix" to the host through a proxy. */
class MixShowingEffect : public InternalPlugin
{
public:
    ~MixShowingEffect() override { stopBackgroundWork(); }
    MixShowingEffect()
        : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        // The type and the parameter array come before initParams, which registers with the host
        // what the array holds at that moment.
        pluginType = 43;
        // Built on the existing mixParam instead of a range, so it has no value of its own and
        // passes changes on to the base's parameter. "Drive" below is an ordinary parameter for
        // comparison.
        params.add (new MidiParam ("Mix", mixParam));
        params.add (new MidiParam ("Drive", juce::NormalisableRange<float> (0.0f, 1.0f)));
        initParams();
    }
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::Component* createNativeUI() override { return new juce::Component(); }
};
}   // namespace

TEST (InternalPlugin, InitParamsRegistersEachArrayParameterOnce)
{
    auto effect = std::make_unique<MixShowingEffect>();
    // The constructor has already called this once. A repeated call must add nothing: a parameter
    // registered twice would be deleted twice by the processor that owns it.
    effect->initParams();
    ASSERT_EQ (effect->getParameters().size(), 2);
    EXPECT_EQ (effect->getParameters()[0], effect->getControlParameter (0));
    EXPECT_EQ (effect->getParameters()[1], effect->getControlParameter (1));

    // The proxy moves the base's own parameter.
    effect->getControlParameter (0)->setValueNotifyingHost (0.25f);
    EXPECT_NEAR (effect->mixParam.getValue(), 0.25f, 1.0e-6f);

    juce::PluginDescription d;
    effect->fillInPluginDescription (d);
    EXPECT_EQ (d.uniqueId, 43);
    // Setting a type does not give the effect a name; it still has the base's, as getName is not
    // overridden here.
    EXPECT_EQ (d.name, "Plugin");

    // Registered parameters belong to the processor: going away deletes each once.
    testing_helpers::runMessageLoopFor (50);
    // Messages are pumped before the deletion so that pending work still finds the effect, and
    // again afterwards so that a late callback to the deleted object would come to light.
    effect.reset();
    testing_helpers::runMessageLoopFor (50);
}
