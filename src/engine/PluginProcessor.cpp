// The looper processor: construction, its parameters, host answers and its block.
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"
#include "ui/looper/Varnock_Editor.h"
#include "ui/style/IconPaths.h"

namespace
{
/** A looper parameter as hosts see it. A host resets a parameter to the default it reports,
    taken as a normalised value: that is the value our own reset sets, not the linear place on
    the range the default is kept as, which a skewed range (the strips' volumes, "Stack Decay",
    "Tempo") would put far off. */
class HostParam : public MidiParam
{
public:
    using MidiParam::MidiParam;
    float getDefaultValue() const override { return getResetValue(); }

    /** Makes this parameter `looperIndex` of `owner`; `followsFocus` when it shares its
        value with the focused loop. */
    void serve (VarnockProcessor& owner, int looperIndex, bool followsFocus)
    {
        looper = &owner;
        index = looperIndex;
        sharesFocusedLoop = followsFocus;
    }

    // A value set while a command that moves the focus waits for the message thread would land
    // in the loop that had the focus before it: the looper sets it in its turn instead.
    void setValue (float newValue) override
    {
        if (! deferred (newValue, false))
            MidiParam::setValue (newValue);
    }

    // A learned controller's value reaches the host and the looper's listeners from the message
    // thread, one send for all the values of a tick: the looper hears it at once instead, in
    // the order the controller sent it.
    void onMidiMatched (float value, double time) override
    {
        if (deferred (value, true))
            return;
        MidiParam::onMidiMatched (value, time);
        if (looper != nullptr && ! DeferredNotifier::isOnMessageThreadOrHasNone())
            looper->parameterValueChanged (index, getValue());
    }

private:
    bool deferred (float value, bool learned) noexcept
    {
        return looper != nullptr && sharesFocusedLoop && looper->deferCurrentLoopValue (index, value, learned);
    }

    VarnockProcessor* looper = nullptr;
    int index = -1;
    bool sharesFocusedLoop = false;
};

MidiParam& addOwn (ParamList& list, const juce::String& name)
{
    return *list.add (new HostParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
}

/** A command button: whole values, a meta parameter, default 0. */
void makeButton (MidiParam& p, const juce::Path& icon, juce::Colour colour, int triggerMode)
{
    ParameterSetup::setIcon (p, icon);
    auto* vo = p.getValueObject();
    vo->integersOnly = true;
    vo->getProps (unquantized).defaultValue = 0.0f;
    vo->setColor (colour, false);
    p.metaParameter = true;
    p.isCommand = true;
    p.triggerMode = triggerMode;
}

void makePitchFollower (MidiParam& p)
{
    p.setQProps (pitchQuantized, juce::NormalisableRange<float> (-24.0f, 24.0f), 0);
    p.getValueObject()->setPitchQuant (MusicalScales::semis);
    // The pitch kind is now the one in use: its default is the unshifted middle.
    ParameterSetup::setDefaultFromValue (p, 0.0f);
}
}   // namespace

VarnockProcessor::VarnockProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = looperType;
    armToRec = true;

    const auto lastProject = appDir.getChildFile ("lastProject.flc");
    if (! lastProject.existsAsFile())
        lastProject.create();

    auto* first = players.add (std::make_unique<SamplePlayer>());
    adoptPlayer (*first, 0);
    first->focus();

    buildParameters();
    initParams();
    commandCarrier = std::make_unique<CommandCarrier> (*this);
    loadAftermath = std::make_unique<LoadAftermath> (*this);

    if (auto* p = players[0])
    {
        p->focus();
        commandTarget = p;
        // The value set above reaches the players' listeners later, from the message thread,
        // and not at all while the settings load: the first loop takes it now.
        handStackDecay (*p);
    }
    handedStackDecay = getStackDecayGain();
    // "Rec Current Loop" and "Stack Current Loop" share the first loop's switches from the
    // start, not from the first change message the message thread delivers: before it, a
    // press (a host's first block, a click on a window opened at once) reached no loop, and
    // the next press started the take it meant to close.
    repointCurrentLoopParameters();
    makeSpare();
}

void VarnockProcessor::buildParameters()
{
    using namespace juce;
    auto* p0 = players[0];

    makeButton (addOwn (params, "Rec New Loop"), IconPaths::recordDisc(), Colours::red, 2);
    makeButton (addOwn (params, "Stack New Loop"), IconPaths::stack(), Colours::red, 2);
    makeButton (addOwn (params, "Add New Loop"), IconPaths::plus(), Colours::grey, 2);
    makeButton (addOwn (params, "Rec Current Loop"), IconPaths::recordDisc(), Colours::red, 1);
    makeButton (addOwn (params, "Play Current Loop"), IconPaths::playTriangle(), Colours::green, 2);
    makeButton (addOwn (params, "Stop Current Loop"), IconPaths::stopSquare(), Colours::blue, 2);
    makeButton (addOwn (params, "Stack Current Loop"), IconPaths::stack(), Colours::red, 1);
    makeButton (addOwn (params, "Clear Current Loop"), IconPaths::clear(), Colours::grey, 2);

    makePitchFollower (*params.add (new HostParam ("Play Speed", p0->param (SamplePlayer::speedParam))));
    params.add (new HostParam ("Tempo", p0->param (SamplePlayer::tempoParam)))->setEnabled (false);
    auto* pitch = params.add (new HostParam ("Pitch", p0->param (SamplePlayer::pitchParam)));
    makePitchFollower (*pitch);
    pitch->setEnabled (false);
    params.add (new HostParam ("Resync", p0->param (SamplePlayer::resyncParam)))->metaParameter = true;
    params.add (new HostParam ("Sync Loop", p0->param (SamplePlayer::syncLockParam)));

    auto& masterSync = addOwn (params, "Master Sync");
    masterSync.setName ("Sync to DAW");
    masterSync.getValueObject()->setColor (Colours::gold, false);
    masterSync.triggerMode = 1;
    masterSync.getValueObject()->getProps (unquantized).defaultValue = 1.0f;
    masterSync.setValue (1.0f);
    masterSync.metaParameter = true;

    // -12 dB at mid-travel: the decays a looper is played with lie in the upper half.
    auto& decay = addOwn (params, "Stack Decay");
    decay.setRange (-120.0f, 0.0f);
    decay.setUnits ("dB");
    auto& decayProps = decay.getValueObject()->getProps (unquantized);
    decayProps.fullRange.skew = decayProps.currentRange.skew = std::log (0.5f) / std::log (0.9f);
    decayProps.fullRange.symmetricSkew = decayProps.currentRange.symmetricSkew = false;
    decayProps.defaultValue = 0.95f;
    decay.setParamValue (-6.0f);

    thruNode.volume.setName ("Thru");
    auto* thru = params.add (new HostParam (thruNode.volume.id.isNotEmpty() ? thruNode.volume.id : String ("invalid"), thruNode.volume));
    thru->setId ("Thruput Volume");
    thru->updateValue (0.05f, true, 0.0);
    // The live input starts far down, and a reset must not turn it up: it would feed back.
    ParameterSetup::setDefaultFromValue (*thru, thru->getValueObject()->value.load());
    loopsNode.volume.setName ("Loops");
    params.add (new HostParam ("Loops Volume", loopsNode.volume));

    for (const auto& [name, icon] : { std::pair { "Next Loop", IconPaths::next() }, { "Previous Loop", IconPaths::previous() } })
    {
        auto& step = addOwn (params, name);
        ParameterSetup::setIcon (step, icon);
        step.getValueObject()->setColor (Colours::lightgrey, false);
        step.getValueObject()->integersOnly = true;
        step.triggerMode = 2;
        step.isCommand = true;
    }

    for (int index = 0; index < numLooperParams; ++index)
    {
        const bool followsFocus = index == recCurrentLoopParam || index == stackCurrentLoopParam
                               || (index >= playSpeedParam && index <= syncLoopParam);
        if (auto* p = dynamic_cast<HostParam*> (params[index]))
            p->serve (*this, index, followsFocus);
    }
}

VarnockProcessor::~VarnockProcessor()
{
    // Our scene is ours: the load-save job that reads it must end before the players go.
    stopBackgroundWork();
    commandCarrier.reset();
    commandTarget = nullptr;
    recNewTake = nullptr;
    {
        // A player's listeners change only with the message thread locked; without the lock
        // the spare goes with the list.
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
        if (mml.lockWasGained())
            players.setSpare (nullptr).reset();
    }
    // Players a load handed to the message thread go now, here: nothing of ours may run later.
    loadAftermath.reset();
    // A change callback walks the players, and a host may delete us on its own thread.
    stopListening();
    // A thread asked to stop cannot lock the message thread: the players it leaves go with the
    // list, each broadcaster with its listeners.
    dropPlayers (0, players.size());
}

const juce::String VarnockProcessor::getName() const { return "Varnock"; }

juce::Component* VarnockProcessor::createNativeUI()
{
    return new Varnock_Editor (this);
}

//==============================================================================
void VarnockProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    InternalPlugin::setPlayHead (head);
    // Hosts hand a play head over with every block, on the audio thread.
    players.forEachPlayer ([head] (SamplePlayer& player) { player.setPlayHead (head); });
}

void VarnockProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    const int n = juce::jmax (1, blockSize);
    playerBlock.setSize (2, n, false, true, true);
    {
        const juce::ScopedLock sl (players.getLock());
        for (int i = 0; i < players.size(); ++i)
            players[i]->prepareToPlay (sampleRate, n);
        if (auto* spare = players.getSpare())
        {
            spare->prepareToPlay (sampleRate, n);
            spare->startSettled();
        }
    }
    // Sized once for the longest block; each block works on a view of its length, since
    // resizing a buffer that keeps its content reallocates whenever it grows.
    thruBuffer.setSize (2, n, false, true, true);
    loopsBus.setSize (2, n, false, true, true);

    // The live input is heard at the level "Thru" and the strips set from the first block on,
    // not faded in from silence nor out of the dry input: a microphone into speakers must not
    // be let through at full level for a moment.
    startSettled();
    for (auto* node : { &thruNode, &loopsNode, &outNode })
        node->startAtTargets();
}

float VarnockProcessor::bypassInputGain (int channel) const noexcept
{
    const auto& gain = channel == 0 ? thruNode.gainLeft : thruNode.gainRight;
    return gain.getCurrentValue();
}

void VarnockProcessor::processWhileLoading (juce::AudioBuffer<float>& block) noexcept
{
    const int n = block.getNumSamples();
    if (playerBlock.getNumSamples() < n || playerBlock.getNumChannels() < block.getNumChannels())
        return;
    // Every player goes on through the block unheard: a take records on, and a loop keeps its
    // place in the host's bars for when it is heard again.
    players.forEachPlayer ([&] (SamplePlayer& player) {
        juce::AudioBuffer<float> copy (playerBlock.getArrayOfWritePointers(), block.getNumChannels(), n);
        for (int c = 0; c < block.getNumChannels(); ++c)
            copy.copyFrom (c, 0, block, c, 0, n);
        player.processWhileLoading (copy);
    });
}

void VarnockProcessor::processBlock_internal (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    const int n = block.getNumSamples();
    const int channels = juce::jmin (2, block.getNumChannels());

    // The shared block callback cuts longer host blocks into prepared-size pieces, so this
    // only grows for a caller that skips it: allocating here is the lesser harm than overrunning.
    if (thruBuffer.getNumSamples() < n || loopsBus.getNumSamples() < n)
    {
        thruBuffer.setSize (2, n, false, true, false);
        loopsBus.setSize (2, n, false, true, false);
    }
    if (playerBlock.getNumSamples() < n || playerBlock.getNumChannels() < block.getNumChannels())
        playerBlock.setSize (block.getNumChannels(), n, false, false, true);

    juce::AudioBuffer<float> thru (thruBuffer.getArrayOfWritePointers(), 2, n);
    juce::AudioBuffer<float> loops (loopsBus.getArrayOfWritePointers(), 2, n);
    for (int c = 0; c < channels && n > 0; ++c)
        thru.copyFrom (c, 0, block, c, 0, n);
    loops.clear();

    players.forEachPlayer ([&] (SamplePlayer& player) {
        juce::AudioBuffer<float> copy (playerBlock.getArrayOfWritePointers(), block.getNumChannels(), n);
        for (int c = 0; c < block.getNumChannels(); ++c)
            copy.copyFrom (c, 0, block, c, 0, n);
        // A player that loads a state would cross-fade to its input, the live signal the thru
        // strip already carries; it sits out until its state is in, but a take it records goes on.
        if (player.InternalPlugin::isLoading())
        {
            player.processWhileLoading (copy);
            return;
        }
        player.processBlock (copy, midi);
        for (int c = 0; c < channels; ++c)
            loops.addFrom (c, 0, copy, c, 0, n);
    });

    block.clear();
    loopsNode.processAudio (loops);
    thruNode.processAudio (thru);
    for (int c = 0; c < channels && n > 0; ++c)
    {
        block.addFrom (c, 0, thru, c, 0, n);
        block.addFrom (c, 0, loops, c, 0, n);
    }
}
