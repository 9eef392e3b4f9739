// Construction, identity and plumbing of the loop player.
#include "engine/SamplePlayer.h"
#include "ui/looper/SamplePlayerUI.h"
#include "engine/SamplePlayerAdaptors.h"
#include "engine/SamplePlayerEffectsHost.h"
#include "engine/ScannerPresetUploader.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/IconPaths.h"

std::atomic<int> SamplePlayer::playerCounter { 0 };
juce::WeakReference<InternalPlugin> SamplePlayer::gFocusedSampler;

namespace
{
MidiParam& addParam (ParamList& list, const juce::String& name, juce::NormalisableRange<float> range)
{
    return *list.add (new MidiParam (name, range));
}

/** A switch whose value is truncated to whole numbers, so hosts see a boolean. */
void makeSwitchRange (MidiParam& p)
{
    auto& props = p.getValueObject()->getActiveProps();
    props.fullRange.start = props.currentRange.start = 0.0f;
    props.fullRange.end = props.currentRange.end = 1.0f;
    p.setRange (0.0f, 1.0f);
    p.getValueObject()->integersOnly = true;
}

void setDefault (MidiParam& p, float normalised) { p.getValueObject()->getActiveProps().defaultValue = normalised; }
void setColour (MidiParam& p, juce::Colour c) { p.getValueObject()->setColor (c, false); }
} // namespace

SamplePlayer::SamplePlayer()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = -1;
    isSamplePlayer = true;
    envelope.sampleRate = 44100.0f;
    envelope.refreshAllParams();

    stackAfterTake = false;
    recordStartOffset = 0;
    index = playerCounter.fetch_add (1);

    enabledParam.updateValue (1.0f, true, 0.0);
    enabledParam.setName ("enabled");
    // A player's output is never mixed with its input, so its mix stands at fully wet: the dry
    // copy is then taken only for the loading fade, not in every block.
    mixSmoother.setCurrentAndTargetValue (1.0f);

    for (int k = 0; k < numCues; ++k)
        playPoints[(size_t) k] = (float) k * 0.125f;

    clip = std::make_unique<AudioClip>();
    recordHelper = std::make_unique<LoopRecordHelper> (*this);
    outNode.mute.updateValue (0.0f, true, 0.0);

    loopPointParams.add (new MidiParam ("In", juce::NormalisableRange<float> (0.0f, 1.0f)));
    loopPointParams.add (new MidiParam ("Out", juce::NormalisableRange<float> (0.0f, 1.0f)));

    buildParameters();
    initParams();

    adaptor = std::make_unique<SamplePlayerMidiAdaptor> (*this);
    messageThreadWork = std::make_unique<MessageThreadWork> (*this);

    effectsHost = std::make_unique<SamplePlayerEffectsHost> (*this);
    effectsHost->setName ("Sampler" + juce::String (index));
    effectsHost->displayName = "Sampler " + juce::String (index + 1);
    effectsHost->addChangeListener (this);

    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
    if (mml.lockWasGained())
    {
        clip->addChangeListener (this);
        recordHelper->addChangeListener (this);
        metaTree.addListener (this);
        if (auto* library = libraryClient())
            library->addChangeListener (this);
    }
}

void SamplePlayer::buildParameters()
{
    using namespace juce;

    auto& launch = addParam (params, "Launch", buttonRange);
    setColour (launch, Colours::green);
    ParameterSetup::setIcon (launch, IconPaths::playTriangle());
    launch.getValueObject()->recordRealTime = true;
    launch.metaParameter = true;

    auto& record = addParam (params, "Record", buttonRange);
    makeSwitchRange (record);
    record.triggerMode = 1;
    setColour (record, Colours::red);
    ParameterSetup::setIcon (record, IconPaths::recordDisc());

    auto& playP = addParam (params, "Play", NormalisableRange<float> (0.0f, 1.0f));
    makeSwitchRange (playP);
    setColour (playP, Colours::green);
    ParameterSetup::setIcon (playP, IconPaths::playTriangle());
    playP.getValueObject()->recordRealTime = true;
    playP.triggerMode = 2;
    playP.metaParameter = true;

    auto& stopP = addParam (params, "Stop", buttonRange);
    makeSwitchRange (stopP);
    setColour (stopP, Colours::blue);
    ParameterSetup::setIcon (stopP, IconPaths::stopSquare());
    stopP.triggerMode = 2;
    stopP.metaParameter = true;

    auto& stack = addParam (params, "Stack", buttonRange);
    makeSwitchRange (stack);
    setColour (stack, Colours::red);
    ParameterSetup::setIcon (stack, IconPaths::stack());
    stack.triggerMode = 1;

    auto& clearP = addParam (params, "Clear", buttonRange);
    makeSwitchRange (clearP);
    clearP.triggerMode = 2;

    for (int k = 1; k <= numCues; ++k)
    {
        auto& cue = addParam (params, "Cue" + String (k), buttonRange);
        makeSwitchRange (cue);
        cue.setName (String (k));
        cue.triggerMode = 2;
        cue.getValueObject()->recordRealTime = true;
        cue.metaParameter = true;
        setColour (cue, Colours::lime.withRotatedHue ((float) (k - 1) / 12.0f));
    }

    for (int k = 1; k <= numCues; ++k)
    {
        auto& clearCue = addParam (params, "Clear Cue" + String (k), NormalisableRange<float> (0.0f, 1.0f));
        makeSwitchRange (clearCue);
        clearCue.setName ("X");
        clearCue.triggerMode = 2;
        setColour (clearCue, Colours::lime.withRotatedHue ((float) (k - 1) / 12.0f));
    }

    for (auto* target : { &outNode.volume, &outNode.pan, &outNode.mute, &outNode.solo })
        params.add (new MidiParam (target->id.isNotEmpty() ? target->id : String ("invalid"), *target));
    outNode.solo.updateValue (0.0f, true, 0.0);

    // Plain 0..100 %, no snapping: the looper's dB control writes gains such as 0.501 here,
    // and the block clamps what it reads to 0..1.
    auto& decay = addParam (params, "Stack Decay", NormalisableRange<float> (0.0f, 1.0f));
    decay.setUnits ("%");
    decay.setRange (0.0f, 100.0f);
    decay.getValueObject()->getActiveProps().fullRange.skew = ParameterSetup::skewForCentre (0.0f, 100.0f, 20.0f);
    decay.getValueObject()->getActiveProps().fullRange.symmetricSkew = false;
    decay.setValue (0.0f);

    struct EnvelopeLink { const char* name; MidiParam* target; float initial; };
    for (const auto& e : { EnvelopeLink { "Attack", &envelope.attackParam, 0.0f }, EnvelopeLink { "Decay", &envelope.decayParam, 0.0f },
                           EnvelopeLink { "Sustain", &envelope.sustainParam, 1.0f }, EnvelopeLink { "Release", &envelope.releaseParam, 0.02f } })
    {
        auto* p = params.add (new MidiParam (e.name, *e.target));
        p->updateValue (e.initial, false, 0.0);
        setDefault (*p, e.initial);
    }

    auto& tempo = addParam (params, "Tempo", NormalisableRange<float> (0.0f, 1.0f));
    tempo.setRange (0.125f, 8.0f);
    tempo.getValueObject()->getActiveProps().fullRange.skew = 0.4f;
    tempo.getValueObject()->getActiveProps().currentRange.skew = 0.4f;
    tempo.setParamValue (1.0f);
    // The linear position of 1 in 0.125..8, as hosts keep defaults unskewed.
    setDefault (tempo, (1.0f - 0.125f) / (8.0f - 0.125f));

    auto& pitch = addParam (params, "PitchSemis", NormalisableRange<float> (0.0f, 1.0f));
    pitch.setName ("Pitch");
    pitch.setQProps (pitchQuantized, NormalisableRange<float> (-12.0f, 12.0f), 0);
    pitch.getValueObject()->setPitchQuant (MusicalScales::semis);
    pitch.setUnits ("semis");
    pitch.setParamValue (0.0f);
    setDefault (pitch, 0.5f);

    auto& speed = addParam (params, "Speed", NormalisableRange<float> (0.0f, 1.0f));
    speed.setRange (-24.0f, 24.0f);
    speed.setUnits ("semis");
    speed.setQProps (pitchQuantized, NormalisableRange<float> (-24.0f, 24.0f), 0);
    speed.setParamValue (0.0f);
    setDefault (speed, 0.5f);

    auto& freq = addParam (params, "Freq", NormalisableRange<float> (0.0f, 1.0f));
    freq.setRange (-64.0f, 64.0f);
    freq.setParamValue (1.0f);
    setDefault (freq, 65.0f / 128.0f);

    auto& measures = addParam (params, "Measure Length Base", NormalisableRange<float> (0.0f, 1.0f));
    measures.setRange (0.125f, 32.0f);
    measures.setParamValue (1.0f);

    auto& sliceTrigger = addParam (params, "Slice Trigger", NormalisableRange<float> (0.0f, 1.0f));
    setColour (sliceTrigger, Colours::gold);
    ParameterSetup::setIcon (sliceTrigger, IconPaths::loop());

    auto& sliceLength = addParam (params, "Slice Length", NormalisableRange<float> (0.0f, 1.0f));
    sliceLength.setRange (0.015625f, 16.0f);
    sliceLength.setParamValue (0.25f);
    sliceLength.getValueObject()->setBeatQuant (BeatQuantizations::straight);
    // The beat kind ends at 4 measures for every other parameter; the loop roller offers rolls
    // of up to 16. Scenes store the plain length, so lengths saved before still load as saved.
    sliceLength.setRange (0.015625f, 16.0f);
    sliceLength.getValueObject()->getActiveProps().fullRange.skew = 0.2f;
    sliceLength.getValueObject()->getActiveProps().currentRange.skew = 0.2f;
    sliceLength.setUnits ("meas");
    sliceLength.valueStyle = "1/";

    addParam (params, "Slice Offset", NormalisableRange<float> (0.0f, 1.0f));

    auto& resyncP = addParam (params, "Resync", NormalisableRange<float> (0.0f, 1.0f));
    makeSwitchRange (resyncP);
    resyncP.triggerMode = 1;
    // Every player is resynced as the looper sets it up, which leaves "Resync" on: a host's
    // reset to default keeps it so.
    setDefault (resyncP, 1.0f);
    setColour (resyncP, Colours::gold);

    auto& syncPosition = addParam (params, "Sync Position", NormalisableRange<float> (0.0f, 1.0f));
    makeSwitchRange (syncPosition);
    syncPosition.triggerMode = 1;
    setDefault (syncPosition, 1.0f);
    setColour (syncPosition, Colours::white);

    auto& syncLock = addParam (params, "Sync Lock", NormalisableRange<float> (0.0f, 1.0f));
    makeSwitchRange (syncLock);
    syncLock.triggerMode = 1;
    setDefault (syncLock, 1.0f);
    ParameterSetup::makeSwitch (syncLock, IconPaths::lock(), Colours::gold);
    syncLock.updateValue (1.0f, false, 0.0);
}

SamplePlayer::~SamplePlayer()
{
    // Views ask for us through weak references, which would otherwise hold through this whole
    // body while our parts go: from here on they find no player.
    masterReference.clear();
    // The folder scan works on this player: it ends before anything of the player goes.
    folderScanner.reset();
    stopBackgroundWork();
    messageThreadWork.reset();
    adaptor.reset();
    {
        // Hosts may delete us on a thread of their own; no thread is waited for under this.
        // The change callbacks reach the clip, the take and the library: they end first.
        const auto mml = lockForUnlisting();
        stopListening();
        recordHelper->removeChangeListener (this);
        clip->removeChangeListener (this);
        metaTree.removeListener (this);
        if (auto* library = libraryClient())
            library->removeChangeListener (this);
        if (effectsHost != nullptr)
            effectsHost->removeChangeListener (this);
    }
    recordHelper.reset();
    // The clip's loader must be gone before the base's threads stop.
    clip.reset();
}

//==============================================================================
const juce::String SamplePlayer::getName() const { return "Vazezo Zurari"; }
void SamplePlayer::releaseResources() {}
bool SamplePlayer::hasEditor() const { return true; }

void SamplePlayer::setPlayHead (juce::AudioPlayHead* head)
{
    if (head != nullptr)
        playHeadGiven.store (head);
    juce::AudioProcessor::setPlayHead (head);
    if (effectsHost != nullptr)
        effectsHost->setPlayHead (head);
}

bool SamplePlayer::isLoading()
{
    return InternalPlugin::isLoading() || clip->isLoading.load() || clip->isThreadRunning();
}

juce::Component* SamplePlayer::createNativeUI()
{
    return new SamplePlayerUI (this);
}

void SamplePlayer::setIndex (int newIndex)
{
    index = newIndex;
    if (effectsHost != nullptr)
        effectsHost->displayName = "Sampler " + juce::String (index + 1);
}

juce::String SamplePlayer::getTrackTitle()
{
    // Views ask for it every frame: an identifier made once spares the string pool a look-up.
    static const juce::Identifier title ("title");
    if (metaTree.isValid())
        return metaTree.getProperty (title).toString();
    return getName();
}

float SamplePlayer::valueOf (int paramIndex) const noexcept
{
    auto* p = params[paramIndex];
    return p != nullptr ? p->getValueObject()->value.load() : 0.0f;
}

int SamplePlayer::getClipLength() const noexcept
{
    if (clip == nullptr || clip->isLoading.load())
        return 0;
    return clip->getNumSamples();
}

juce::String SamplePlayer::getLoadedFilePath() const
{
    const auto file = clip != nullptr ? clip->getFile() : juce::File();
    return file.existsAsFile() ? file.getFullPathName() : juce::String();
}

//==============================================================================
void SamplePlayer::postChange() noexcept
{
    messageThreadWork->changed = true;
    messageThreadWork->requestDeferredWork();
}

void SamplePlayer::MessageThreadWork::handleDeferredWork()
{
    if (clearAsked.exchange (false))
        player.clear();
    // Unless new audio or a new take came in meanwhile, which called the clear off.
    if (fadedForClear.exchange (false) && player.fadeBeforeClearDone.load())
        player.clear();
    if (growAsked.exchange (false))
        player.reserveTakeRoom ((int) player.recordPosition.load());
    if (foldAsked.exchange (false) && player.takeClosing.load())
        player.recordHelper->startFold (player.closedTake);
    if (takeSettled.exchange (false))
        player.finishSettledTake();
    if (takeAsked.exchange (false))
        player.recordNewClip();
    if (stackOnAsked.exchange (false))
        player.setStacking (true, stackRestartAsked.load());
    if (focusAsked.exchange (false))
    {
        player.focus();
        gFocusedSampler = &player;
    }
    if (changed.exchange (false))
        player.sendChangeMessage();
}
