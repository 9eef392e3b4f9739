#include "effectshost/PluginEffect.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginReferencer.h"
#include "framework/InternalPlugin.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/IconPaths.h"

PluginEffect::PluginEffect (EffectsHost* owner)
    : AudioNode ({}), host (owner)
{
    wetRamp.reset (wetRampSamples);
    wetRamp.setCurrentAndTargetValue (0.0f);
    // Sized once: the audio thread copies every block's MIDI into it.
    effectMidi.ensureSize (effectMidiBytes);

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
    ParameterSetup::makeSwitch (live, IconPaths::lightningBolt(), juce::Colours::lightblue);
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
    live.removeChangeListener (this);
    enabled.removeChangeListener (this);
    for (int i = 0; i < juce::jmin (initialMirrors, getNumParams()); ++i)
        if (auto* p = getControlParameter (i))
            p->removeChangeListener (this);

    removePlugin();
}

void PluginEffect::audioProcessorParameterChanged (juce::AudioProcessor*, int, float) {}
void PluginEffect::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) {}

void PluginEffect::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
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
    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::ScopedLock sl (slotLock);
        old = std::move (plugin);
        nativePlugin = nullptr;
        hosted = nullptr;
    }

    if (old != nullptr)
        old->removeListener (this);
    old.reset();
    pluginIdentifier.clear();
}

int PluginEffect::channelsFor (const juce::AudioPluginInstance* instance, int numChannels) const noexcept
{
    const int instanceChannels = instance != nullptr
                                     ? juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels())
                                     : 0;
    return instanceChannels > 0 ? instanceChannels : numChannels;
}

void PluginEffect::prepareBuffers (int numChannels, int blockSize)
{
    preparedChannels = juce::jmax (1, numChannels);
    preparedBlockSize = juce::jmax (1, blockSize);

    juce::AudioBuffer<float> fresh (juce::jmax (preparedChannels, channelsFor (plugin.get(), preparedChannels)), preparedBlockSize);
    const juce::ScopedLock sl (slotLock);
    std::swap (wetBuffer, fresh);
}

void PluginEffect::installPlugin (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    if (instance == nullptr)
        return;

    auto* native = dynamic_cast<InternalPlugin*> (instance.get());
    pluginIdentifier = instance->getPluginDescription().createIdentifierString();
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
    const int blockSize = preparedBlockSize > 0 ? preparedBlockSize : 512;
    juce::AudioBuffer<float> fresh (juce::jmax (preparedChannels, channelsFor (instance.get(), preparedChannels)), blockSize);

    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::ScopedLock sl (slotLock);
        old = std::move (plugin);
        plugin = std::move (instance);
        nativePlugin = native;
        hosted = plugin.get();
        std::swap (wetBuffer, fresh);
    }

    if (old != nullptr)
    {
        old->removeListener (this);
        old.reset();
    }

    enabled.setEnabled (true);
    if (native != nullptr)
        native->sendChangeMessage();
    sendChangeMessage();
}

void PluginEffect::processSlot (juce::AudioBuffer<float>& block, const juce::MidiBuffer& midi) noexcept
{
    const int n = block.getNumSamples();
    const int numChannels = block.getNumChannels();

    effectMidi.clear();
    effectMidi.addEvents (midi, 0, -1, 0);

    mix.processMidi (effectMidi, effectMidi, {}, -1.0f);
    enabled.processMidi (effectMidi, effectMidi, {}, -1.0f);
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->processMidi (effectMidi, effectMidi, {}, -1.0f);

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

    calculateCurrentVolume();
    plugin->processBlock (wetBuffer, effectMidi);

    const bool on = enabled.getValueObject()->value.load() != 0.0f;
    float target = on ? mix.getValue() : 0.0f;
    if (nativePlugin != nullptr && nativePlugin->isLoading())
        target = 0.0f;

    const float w0 = wetRamp.getCurrentValue();
    wetRamp.setTargetValue (target);
    wetRamp.skip (n);
    const float w1 = wetRamp.getCurrentValue();

    // Only the first two channels take the effect's output; a one-channel effect feeds both.
    const int wetChannels = wetBuffer.getNumChannels();
    for (int c = 0; c < juce::jmin (2, numChannels); ++c)
    {
        if (wetChannels == 0)
            break;
        block.applyGainRamp (c, 0, n, 1.0f - w0, 1.0f - w1);
        block.addFromWithRamp (c, 0, wetBuffer.getReadPointer (juce::jmin (c, wetChannels - 1)), n, w0, w1);
    }

    processAudio (wetBuffer);
}

int PluginEffect::getIndex() const
{
    if (host == nullptr)
        return -1;
    for (int i = 0; i < host->getNumSlots(); ++i)
        if (auto slot = host->getSlot (i); slot != nullptr && slot->getEffect() == this)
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
        const juce::ScopedLock sl (slotLock);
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
    for (;;)
    {
        const juce::ScopedTryLock sl (slotLock);
        if (sl.isLocked())
        {
            if (plugin == nullptr)
                return;

            for (auto* p : { &enabled, &mix, &live })
                p->loadScene (node);

            juce::MemoryBlock state;
            if (const auto hex = node.getProperty ("state").toString(); hex.isNotEmpty())
                state.loadFromHexString (hex);
            if (state.getSize() > 0)
                plugin->setStateInformation (state.getData(), (int) state.getSize());
            return;
        }

        if (juce::Thread::currentThreadShouldExit())
            return;
        juce::Thread::sleep (100);
    }
}
