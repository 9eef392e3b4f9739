#include "effectshost/PluginEffect.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/EffectRowUI.h"
#include "effectshost/PluginReferencer.h"
#include "effectshost/PluginWindow.h"
#include "framework/InternalPlugin.h"
#include "parameters/ParameterSetup.h"
#include <cmath>
#include <limits>
#include "ui/style/IconPaths.h"

namespace
{
/** Runs fn under a lock that the audio thread only ever tries, polling it every 100 ms, so a
    thread asked to exit can leave instead of waiting. */
template <typename Fn>
void underPolledLock (juce::CriticalSection& lock, Fn&& fn)
{
    for (;;)
    {
        const juce::ScopedTryLock sl (lock);
        if (sl.isLocked())
        {
            fn();
            return;
        }
        if (juce::Thread::currentThreadShouldExit())
            return;
        juce::Thread::sleep (100);
    }
}
}   // namespace

PluginEffect::PluginEffect (EffectsHost* owner)
    : AudioNode ({}), host (owner)
{
    wetRamp.reset (wetRampSamples);
    wetRamp.setCurrentAndTargetValue (0.0f);
    // Sized once: the audio thread copies every block's MIDI into it.
    effectMidi.ensureSize (effectMidiBytes);
    for (auto& v : reportedValues)
        v.store (std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);

    enabled.midiButtonMode = 1;
    ParameterSetup::makeSwitch (enabled, IconPaths::power(), juce::Colours::gold);
    enabled.getValueObject()->getProps (unquantized).defaultValue = 1.0f;
    enabled.setEnabled (true);
    enabled.updateValue (0.0f, true, 0.0);
    enabled.updateValue (1.0f, false, 0.0);

    mix.setRange (0.0f, 100.0f);
    mix.setUnits ("%");
    mix.getValueObject()->getProps (unquantized).defaultValue = 1.0f;
    mix.updateValue (1.0f, true, 0.0);

    live.midiButtonMode = 1;
    ParameterSetup::makeLiveSwitch (live, IconPaths::lightningBolt());
    live.updateValue (0.0f, true, 0.0);

    for (int i = 0; i < initialMirrors; ++i)
        if (auto* p = params.add (new MidiParam ("plugEffectParam" + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f))))
        {
            p->setName ("p" + juce::String (i));
            p->addChangeListener (this);
        }

    live.addChangeListener (this);
    enabled.addChangeListener (this);
}

PluginEffect::~PluginEffect()
{
    stopDeferredWork();
    live.removeChangeListener (this);
    enabled.removeChangeListener (this);
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->removeChangeListener (this);

    // Windows and rows belong to the message thread; a thread asked to exit still deletes
    // the instance, which nothing else can reach any more.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
    if (auto old = detachInstance(); old != nullptr)
    {
        old->suspendProcessing (true);
        if (mml.lockWasGained())
            closeViewsOf (old.get());
        old->removeListener (this);
        old->releaseResources();
    }
}

void PluginEffect::audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float newValue)
{
    // Instances report on any thread, the audio thread included: only an atomic store here.
    if (processor != hosted.load() || ! hostsExternal.load() || ! juce::isPositiveAndBelow (index, maxReportedParameters))
        return;
    reportedValues[(size_t) index].store (newValue, std::memory_order_relaxed);
    requestDeferredWork();
}

void PluginEffect::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&)
{
    sendChangeMessage();
}

void PluginEffect::handleDeferredWork()
{
    const bool external = hostsExternal.load();
    const int n = juce::jmin (getNumParams(), maxReportedParameters);
    for (int i = 0; i < maxReportedParameters; ++i)
    {
        const float v = reportedValues[(size_t) i].exchange (std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
        if (std::isnan (v) || ! external || i >= n)
            continue;
        if (auto* mirror = getControlParameter (i); mirror != nullptr && mirror->getValue() != v)
            mirror->updateValue (v, true, 0.0);
    }
}

void PluginEffect::applyLiveMode()
{
    const bool isLive = live.getValueObject()->value.load() != 0.0f;
    if (isLive && live.getValueObject()->value.load() != 1.0f)
        live.updateValue (1.0f, false, 0.0);

    // Held: pressing sets 1 and releasing 0; otherwise each press flips it.
    enabled.triggerMode = isLive ? 2 : 1;
    ParameterSetup::setBothRanges (enabled, 0.0f, 1.0f);
    enabled.getValueObject()->integersOnly = true;
    enabled.getValueObject()->setColor (isLive ? juce::Colours::lightblue : juce::Colours::gold, false);
    enabled.sendChangeMessage();
}

void PluginEffect::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &live)
    {
        applyLiveMode();
        sendChangeMessage();
        return;
    }

    if (source == &enabled)
    {
        const bool on = enabled.getValue() != 0.0f;
        for (int i = 0; i < getNumParams(); ++i)
            if (auto* p = getControlParameter (i))
                p->setEnabled (on);
        sendChangeMessage();
        return;
    }

    // A mirror moved: its hosted parameter follows. Internal effects share value objects.
    auto* instance = getPlugin();
    if (instance == nullptr || ! hostsExternal.load())
        return;

    const auto& parameters = instance->getParameters();
    for (int i = 0; i < juce::jmin (getNumParams(), parameters.size()); ++i)
        if (auto* mirror = getControlParameter (i); mirror == source)
        {
            auto* parameter = parameters.getUnchecked (i);
            if (const float v = mirror->getValue(); parameter->getValue() != v)
                parameter->setValueNotifyingHost (v);
            return;
        }
}

ParameterValueObject* PluginEffect::getParamAsValue (int index)
{
    if (! hasPlugin())
        return nullptr;
    auto* p = getControlParameter (index);
    return p != nullptr ? p->getValueObject() : nullptr;
}

bool PluginEffect::isNativeEffect()
{
    if (plugin == nullptr)
        return false;
    return plugin->getPluginDescription().category == "Native";
}

void PluginEffect::removePlugin()
{
    if (! hasPlugin())
        return;

    // Taken out while still heard, the effect's output would end at one sample: the slot first
    // crossfades to its input, which the audio thread reports; a chain that is not playing, or
    // does not run its slots, is not waited for longer than the handshake allows.
    beginLeaving();
    wetFadeState.waitForSilence (juce::Thread::getCurrentThread(), nullptr);

    // Message-manager lock first, slot lock second: nobody holding the slot lock waits for it.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
    if (! mml.lockWasGained())
        return;

    auto old = detachInstance();
    enabled.updateValue (0.0f, true, 0.0);
    enabled.setEnabled (false);
    retire (std::move (old));
    pluginIdentifier.clear();
    sendChangeMessage();
}

std::unique_ptr<juce::AudioPluginInstance> PluginEffect::detachInstance()
{
    const juce::ScopedLock il (instanceLock);
    const juce::ScopedLock sl (slotLock);
    nativePlugin = nullptr;
    hosted = nullptr;
    hostsExternal = false;
    hostedOutputs = 0;
    return std::move (plugin);
}

void PluginEffect::retire (std::unique_ptr<juce::AudioPluginInstance> old)
{
    if (old == nullptr)
        return;
    old->suspendProcessing (true);
    closeViewsOf (old.get());
    old->removeListener (this);
    old.reset();
}

void PluginEffect::closeViewsOf (juce::AudioProcessor* instance)
{
    PluginWindow::closeWindowsFor (instance);
    for (int i = activeEffectRows.size(); --i >= 0;)
        if (auto* row = activeEffectRows[i]; row != nullptr && row->getSlot() != nullptr && row->getSlot()->getEffect() == this)
            row->dropEmbeddedEditor();
}

int PluginEffect::channelsFor (const juce::AudioPluginInstance* instance, int numChannels) const noexcept
{
    const int instanceChannels = instance != nullptr
                                     ? juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels())
                                     : 0;
    return instanceChannels > 0 ? instanceChannels : numChannels;
}

juce::AudioBuffer<float> PluginEffect::makeWetBuffer (const juce::AudioPluginInstance* instance) const
{
    // Sized by setSize, never by the constructor: for the same shape JUCE's constructor reserves
    // a few bytes less than setSize asks for, so the block's setSize would reallocate.
    juce::AudioBuffer<float> buffer;
    buffer.setSize (juce::jmax (preparedChannels, channelsFor (instance, preparedChannels)), preparedBlockSize > 0 ? preparedBlockSize : 512);
    return buffer;
}

void PluginEffect::prepareBuffers (int numChannels, int blockSize, double sampleRate)
{
    preparedChannels = juce::jmax (1, numChannels);
    preparedBlockSize = juce::jmax (1, blockSize);
    if (sampleRate > 0.0)
        preparedRate = sampleRate;
    wetFadeState.prepare (wetRampSamples, preparedRate.load());

    auto fresh = makeWetBuffer (plugin.get());
    const juce::ScopedLock sl (slotLock);
    std::swap (wetBuffer, fresh);
}

void PluginEffect::installPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& identifier)
{
    if (instance == nullptr)
        return;

    auto* native = dynamic_cast<InternalPlugin*> (instance.get());
    pluginIdentifier = identifier.isNotEmpty() ? identifier : instance->getPluginDescription().createIdentifierString();
    instance->addListener (this);

    // The slot's switches and mirrors share the effect's own value objects from now on.
    if (native != nullptr)
    {
        enabled.linkToParam (&native->enabledParam, false);
        live.linkToParam (&native->liveParam, false);
        mix.linkToParam (&native->mixParam, false);
        linkToOtherParamArray (native);
    }

    // Everything that allocates happens before the swap, so the audio thread is only
    // kept out of this slot for the exchange itself.
    auto fresh = makeWetBuffer (instance.get());

    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::ScopedLock il (instanceLock);
        const juce::ScopedLock sl (slotLock);
        old = std::move (plugin);
        plugin = std::move (instance);
        nativePlugin = native;
        hosted = plugin.get();
        hostsExternal = native == nullptr;
        hostedOutputs = plugin->getTotalNumOutputChannels();
        std::swap (wetBuffer, fresh);
        leaving = false;
    }

    retire (std::move (old));

    enabled.setEnabled (true);
    if (native != nullptr)
        native->sendChangeMessage();
    else
        linkParameters();
    sendChangeMessage();
}

void PluginEffect::linkMirror (MidiParam& mirror, juce::AudioProcessorParameter& parameter)
{
    const auto t0 = parameter.getText (0.0f, 10).substring (0, 10);
    const auto t1 = parameter.getText (1.0f, 10).substring (0, 10);
    const bool numeric = t0.isNotEmpty() && t1.isNotEmpty() && t0.containsOnly ("0123456789.-")
                         && t1.containsOnly ("0123456789.-") && t1.getFloatValue() > t0.getFloatValue();

    mirror.setName (parameter.getName (10));
    auto& props = mirror.getValueObject()->getActiveProps();
    props.fullRange.skew = 1.0f;
    props.currentRange.skew = 1.0f;
    if (numeric)
    {
        ParameterSetup::setBothRanges (mirror, t0.getFloatValue(), t1.getFloatValue());
        props.defaultValue = parameter.getDefaultValue();
        mirror.setUnits (parameter.getLabel());
    }
    else
    {
        ParameterSetup::setBothRanges (mirror, 0.0f, 1.0f);
        mirror.setUnits ({});
    }

    // Both kinds start from the instance's value: a mirror left where an earlier plug-in had
    // it would otherwise overwrite the restored setting when its change message arrives.
    mirror.updateValue (parameter.getValue(), false, 0.0);
}

void PluginEffect::linkParameters()
{
    if (! hasPlugin() || juce::Thread::currentThreadShouldExit())
        return;

    underPolledLock (slotLock, [this] {
        if (plugin == nullptr)
            return;

        if (nativePlugin != nullptr)
        {
            enabled.linkToParam (&nativePlugin->enabledParam, false);
            live.linkToParam (&nativePlugin->liveParam, false);
            mix.linkToParam (&nativePlugin->mixParam, false);
            linkToOtherParamArray (nativePlugin);
            nativePlugin->sendChangeMessage();
            return;
        }

        const auto& parameters = plugin->getParameters();
        for (int i = 0; i < parameters.size(); ++i)
        {
            if (i >= getNumParams())
                if (auto* added = params.add (new MidiParam ("plugEffectParam" + juce::String (i + 1), juce::NormalisableRange<float> (0.0f, 1.0f))))
                    // Every mirror is followed, so knobs beyond the first ten move the plug-in too.
                    added->addChangeListener (this);
            if (auto* mirror = getControlParameter (i))
                linkMirror (*mirror, *parameters.getUnchecked (i));
        }
        plugin->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true));
    });
}

void PluginEffect::restoreState (juce::AudioPluginInstance& instance, const juce::ValueTree& node)
{
    juce::MemoryBlock state;
    if (const auto hex = node.getProperty ("state").toString(); hex.isNotEmpty())
        state.loadFromHexString (hex);
    if (state.getSize() > 0)
        instance.setStateInformation (state.getData(), (int) state.getSize());
}

void PluginEffect::processSlot (juce::AudioBuffer<float>& block, const juce::MidiBuffer& midi) noexcept
{
    const int n = block.getNumSamples();
    const int numChannels = block.getNumChannels();

    effectMidi.clear();
    effectMidi.addEvents (midi, 0, -1, 0);

    if (! effectMidi.isEmpty())
    {
        mix.processMidi (effectMidi, effectMidi, {}, -1.0f);
        enabled.processMidi (effectMidi, effectMidi, {}, -1.0f);
        for (int i = 0; i < getNumParams(); ++i)
            if (auto* p = getControlParameter (i))
                p->processMidi (effectMidi, effectMidi, {}, -1.0f);
    }

    // Never wait here: the message thread holds this lock only to swap instances,
    // and a worker restoring the instance's state may hold it longer.
    const juce::ScopedTryLock sl (slotLock);
    if (! sl.isLocked() || plugin == nullptr)
        return;

    const int slotChannels = channelsFor (plugin.get(), numChannels);
    wetBuffer.setSize (slotChannels, n, false, false, true);
    for (int c = 0; c < slotChannels; ++c)
    {
        if (c < numChannels)
            wetBuffer.copyFrom (c, 0, block, c, 0, n);
        else
            wetBuffer.clear (c, 0, n);
    }

    plugin->processBlock (wetBuffer, effectMidi);

    const bool on = enabled.getValueObject()->value.load() != 0.0f && ! leaving.load();
    float target = on ? mix.getValue() : 0.0f;
    if (nativePlugin != nullptr && nativePlugin->isLoading())
        target = 0.0f;

    const float w0 = wetRamp.getCurrentValue();
    wetRamp.setTargetValue (target);
    wetRamp.skip (n);
    const float w1 = wetRamp.getCurrentValue();
    wetFadeState.blockDone (w1 == 0.0f, n, preparedRate.load());

    // Only the first two channels take the effect's output, and only from its output
    // channels; a one-channel output feeds both.
    const int wetChannels = juce::jmin (wetBuffer.getNumChannels(), hostedOutputs > 0 ? hostedOutputs : wetBuffer.getNumChannels());
    for (int c = 0; c < juce::jmin (2, numChannels); ++c)
    {
        if (wetChannels == 0)
            break;
        const float* wet = wetBuffer.getReadPointer (juce::jmin (c, wetChannels - 1));
        // Fully wet, nothing of the block is left to fade: the wet signal is the block.
        if (w0 == 1.0f && w1 == 1.0f)
        {
            block.copyFrom (c, 0, wet, n);
            continue;
        }
        block.applyGainRamp (c, 0, n, 1.0f - w0, 1.0f - w1);
        block.addFromWithRamp (c, 0, wet, n, w0, w1);
    }

    processAudio (wetBuffer);
}

int PluginEffect::getIndex() const
{
    auto* chain = host.get();
    if (chain == nullptr)
        return -1;
    for (int i = 0; i < chain->getNumSlots(); ++i)
        if (auto slot = chain->getSlot (i); slot != nullptr && slot->getEffect() == this)
            return i;
    return -1;
}

//==============================================================================
juce::ValueTree PluginEffect::getSceneNode() const
{
    const juce::SpinLock::ScopedLockType sl (sceneNodeLock);
    return sceneNode;
}

void PluginEffect::setSceneNode (juce::ValueTree node)
{
    juce::ValueTree old;
    {
        const juce::SpinLock::ScopedLockType sl (sceneNodeLock);
        old = std::exchange (sceneNode, std::move (node));
    }
    // The old node's last reference goes outside the spin lock.
}

void PluginEffect::saveScene (juce::ValueTree node)
{
    juce::MemoryBlock state;
    juce::String identifier;
    {
        // The instance stays while it is asked, and the audio thread goes on playing it: a block
        // that found the slot lock taken would pass without the effect, a cut in its sound.
        const juce::ScopedLock il (instanceLock);
        if (plugin != nullptr)
        {
            identifier = pluginIdentifier;
            for (auto* p : { &enabled, &mix, &live })
                p->saveScene (node);
            if (identifier.isNotEmpty())
                plugin->getStateInformation (state);
        }
    }

    if (identifier.isNotEmpty())
    {
        node.setProperty ("pluginName", identifier, nullptr);
        node.setProperty ("state", juce::String::toHexString (state.getData(), (int) state.getSize(), 1), nullptr);
        return;
    }

    if (! hasPlugin())
        if (const auto pending = getSceneNode(); pending.getProperty ("pluginName").toString().isNotEmpty())
            node.copyPropertiesAndChildrenFrom (pending, nullptr);
}

void PluginEffect::loadScene (juce::ValueTree node)
{
    if (! hasPlugin() || juce::Thread::currentThreadShouldExit())
        return;

    // The audio thread only ever tries this lock, so waiting here never stalls it; a swap on
    // the message thread holds it for a moment.
    underPolledLock (slotLock, [this, &node] {
        if (plugin == nullptr)
            return;
        for (auto* p : { &enabled, &mix, &live })
            p->loadScene (node);
        applyLiveMode();
        restoreState (*plugin, node);
    });
}
