/*
 * Assembles a convolution reverb from embedded effects and handles its set-up, its scenes and the
 * upload of its room. The constructor lays out one fixed parameter list and ends by asking for a
 * preset on the message thread. prepareToPlay_internal has to run before any audio, since it sizes
 * the buffers that the block code merely reuses. The path held by the impulse tester links the
 * rest: loading a room changes it, and uploadAssets compares it with the preset's asset and the
 * user's last choice before queueing anything.
 */
#include "effects/time/HallmothProcessor.h"
#include "effects/time/HallmothUI.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"

namespace
{
// API_InfoFinished matches answers against this path and ignores the others.
const juce::String uploadPath { "clip/upload_audio/" };
}

HallmothProcessor::HallmothProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      compressor (InternalPlugin::CreatePluginInstance (compressorType))
{
    pluginType = hallmothType;

    // The order of the list matters: Mix is 0, Push 1, PreDelay 2, the four bands 3 to 6 and Out
    // 7. getPreDelaySamples asks for 2 and the editor for 7, so a parameter inserted earlier would
    // misdirect both.
    auto* mix = params.add (new MidiParam (mixParam.id.isNotEmpty() ? mixParam.id : "invalid", mixParam));
    mix->getValueObject()->getActiveProps().defaultValue = 0.85f;

    // "Push" drives the compressor; until one exists it is a knob of its own that does nothing.
    auto* push = compressor != nullptr && compressor->getNumParams() > 2
                     ? params.add (new MidiParam ("PreGain", *compressor->getMidiParam (2)))
                     : params.add (new MidiParam ("PreGain", juce::NormalisableRange<float> (0.0f, 1.0f)));
    if (compressor == nullptr)
        ParameterSetup::configure (*push, "Push", "dB", 0.0f, 20.0f, 1.0f, 0.0f);
    push->setName ("Push");

    auto* preDelay = params.add (new MidiParam ("PreDelay", juce::NormalisableRange<float> (0.0f, 1.0f)));
    preDelay->setRange (0.0f, 200.0f);
    preDelay->setUnits ("ms");
    {
        auto& props = preDelay->getValueObject()->getActiveProps();
        // The skew is computed for a centre of 15 ms within 0 to 200, and set on both ranges so
        // that they agree.
        props.fullRange.skew = props.currentRange.skew = ParameterSetup::skewForCentre (0.0f, 200.0f, 15.0f);
        props.fullRange.symmetricSkew = props.currentRange.symmetricSkew = false;
        props.defaultValue = 0.0f;
    }
    preDelay->setParamValue (0.0f);

    // Listed from high to low, so the equaliser's indexes run backwards: "Hi" takes its 4 and
    // becomes parameter 3 here, "Low" takes its 1 and becomes parameter 6.
    const std::pair<const char*, int> bands[] = { { "Hi", 4 }, { "Mid Hi", 3 }, { "Mid", 2 }, { "Low", 1 } };
    for (const auto& [name, index] : bands)
        params.add (new MidiParam (name, *equaliser.getMidiParam (index)));
    getMidiParam (6)->setName ("Lo");

    auto* out = params.add (new MidiParam (outNode.volume.id, outNode.volume));
    out->setName ("Out");

    equaliser.loadDefaultPreset = false;
    if (compressor != nullptr)
    {
        compressor->loadDefaultPreset = false;
        struct Setting
        {
            int index;
            float value;
            bool normalised;
        };
        // Values in the parameter's own units go through toNormalised first, so -16.0 is
        // converted, while 0.75 is already normalised and passes as it is.
        for (const auto& s : { Setting { 3, -16.0f, false }, Setting { 4, 0.75f, true }, Setting { 14, 1.0f, false },
                               Setting { 16, 1.0f, false } })
            if (auto* p = compressor->getMidiParam (s.index))
                p->updateValue (s.normalised ? s.value : p->toNormalised (s.value), true, 0.0);
        holdCompressorPostGain();
    }

    loadDefaultPreset = false;
    initParams();

    // Loading reads files and may ask the web service: never on the caller's audio or host thread.
    juce::WeakReference<InternalPlugin> self (this);
    // A posted call may run after the instance is gone; the weak reference then gives null and
    // nothing is loaded.
    auto load = [self] {
        if (auto* p = self.get())
            p->loadPreset ("Qorv Underpass", false);
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        load();
    else
        juce::MessageManager::callAsync (load);
}

// Stopped in this body because the members are destroyed right after it, before the base
// destructor runs.
HallmothProcessor::~HallmothProcessor() { stopBackgroundWork(); }

const juce::String HallmothProcessor::getName() const { return "Hallmoth"; }

void HallmothProcessor::holdCompressorPostGain()
{
    // Quietly: the level after the dynamics stage is set by "Out" alone.
    if (compressor != nullptr)
        if (auto* post = compressor->getMidiParam (9))
            post->updateValue (post->toNormalised (0.0f), false, 0.0);
}

void HallmothProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    keepPlayHead (head, { &equaliser, &impulseTester, compressor.get() });
}

void HallmothProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // Also the limit for processBlock_internal, which leaves longer blocks unprocessed.
    preparedBlock = juce::jmax (1, blockSize);
    if (wetBuffer.getNumSamples() != preparedBlock || wetBuffer.getNumChannels() != 2)
        wetBuffer.setSize (2, preparedBlock);

    impulseTester.prepareToPlay (sampleRate, preparedBlock);
    if (compressor != nullptr)
        compressor->prepareToPlay (sampleRate, preparedBlock);
    equaliser.prepareToPlay (sampleRate, preparedBlock);

    // 200 ms and a whole block fit, so the longest delay never reads what the block just wrote.
    const int length = juce::jmax ((int) (sampleRate * 0.5), (int) std::ceil (sampleRate * 0.2) + preparedBlock + 1);
    // At 48 kHz with blocks of 512 the two candidates are 24000 and 10113, so half a second wins;
    // the second becomes the larger from blocks of 14400 samples up.
    if (preDelayLine.getNumSamples() != length || preDelayLine.getNumChannels() != 2)
        preDelayLine.setSize (2, length);
    // Cleared even when the size has not changed, or the end of the previous run would sound
    // again.
    preDelayLine.clear();
    preDelayWrite = 0;

    setLatencySamples (impulseTester.getLatencySamples());
    // "Mix" is held in percent and the ramp in shares: 85 becomes 0.85.
    KnobGlide::start (wetShare, sampleRate, mixParam.getValueObject()->value.load() / 100.0f);
}

juce::Component* HallmothProcessor::createNativeUI() { return new HallmothUI (*this); }

//==============================================================================
void HallmothProcessor::loadScene (juce::ValueTree scene)
{
    const auto asset = getAssetFile();
    const bool assetCounts = asset.getFullPathName().isNotEmpty() && asset.existsAsFile();

    // When the asset has no file on disk, the reset is all that happens and no room is loaded.
    impulseTester.reset();
    if (assetCounts)
        impulseTester.loadImpulseFromFile (asset);

    equaliser.loadFromTree (scene);
    mixParam.getValueObject()->integersOnly = true;
    holdCompressorPostGain();

    if (metaTree.isValid())
        metaTree.getOrCreateChildWithName ("asset", nullptr);
    else
        refreshPresetMeta (true);

    // Delivered later on the message thread, where an open editor refreshes its picture; the
    // loading thread itself touches no component.
    sendChangeMessage();
}

void HallmothProcessor::saveScene (juce::ValueTree scene)
{
    if (impulseTester.currentImpulsePath.isNotEmpty())
        scene.setProperty ("convFile", impulseTester.currentImpulsePath, nullptr);

    // saveToTree replaces a tree's content: built apart, then added beside the base's entries.
    juce::ValueTree eq ("eq");
    equaliser.saveToTree (eq);
    scene.copyPropertiesFrom (eq, nullptr);
    // A tree can have only one parent. Adding copies leaves the child list that this loop walks
    // unchanged.
    for (int i = 0; i < eq.getNumChildren(); ++i)
        scene.addChild (eq.getChild (i).createCopy(), -1, nullptr);
}

//==============================================================================
void HallmothProcessor::loadUserImpulse (const juce::File& file)
{
    impulseTester.loadImpulseFromFile (file);
    // Remembered only if the impulse tester now reports this very path, so a file it did not take
    // up never counts as the user's choice in uploadAssets.
    if (impulseTester.currentImpulsePath == file.getFullPathName())
        userChosenImpulse = file.getFullPathName();
}

void HallmothProcessor::uploadAssets (bool)
{
    const auto path = impulseTester.currentImpulsePath;
    const juce::File file (path);
    if (path.isEmpty() || ! file.existsAsFile())
        return;

    // Only the preset's own room or one the user picked leaves the machine.
    if (file != getAssetFile() && path != userChosenImpulse)
        return;

    const auto request = API_Adaptor::uploadAudioRequest (file, "Hallmoth");
    if (! request.isEmpty())
        apiAdaptor.addRequest (request, API_Adaptor::longPost, {});
}

void HallmothProcessor::API_InfoFinished (API_Adaptor::Response response)
{
    // An answer without properties is dropped, leaving the asset's metadata as it was.
    if (response.isAnswerTo (uploadPath) && response.tree.isValid() && response.tree.getNumProperties() > 0)
        addAssetMetaData (response.tree);
}
