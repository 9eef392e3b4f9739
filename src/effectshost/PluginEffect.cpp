#include "effectshost/PluginEffect.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginReferencer.h"
#include "ui/style/StyleSheet.h"

PluginEffect::PluginEffect (EffectsHost* owner)
    : AudioNode ({}), host (owner)
{
    wetRamp.reset (wetRampSamples);
    wetRamp.setCurrentAndTargetValue (0.0f);


    enabled.midiButtonMode = 1;
    enabled.getValueObject()->integersOnly = true;
    enabled.getValueObject()->icon = enabled.getValueObject()->onIcon = StyleSheet::getEnableIcon();
    enabled.getValueObject()->setColor (juce::Colours::gold, false);
    enabled.getValueObject()->getProps (unquantized).defaultValue = 1.0f;
    enabled.setEnabled (true);
    enabled.updateValue (0.0f, true, 0.0);
    enabled.updateValue (1.0f, false, 0.0);

    mix.setRange (0.0f, 100.0f);
    mix.setUnits ("%");
    mix.getValueObject()->getProps (unquantized).defaultValue = 1.0f;
    mix.updateValue (1.0f, true, 0.0);

    live.midiButtonMode = 1;
    live.getValueObject()->integersOnly = true;
    live.getValueObject()->icon = live.getValueObject()->onIcon = StyleSheet::getLiveIcon();
    live.getValueObject()->setColor (juce::Colours::lightblue, false);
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

    const juce::ScopedLock sl (slotLock);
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
    const juce::ScopedLock sl (slotLock);
    if (plugin != nullptr)
        plugin->removeListener (this);
    plugin.reset();
    pluginIdentifier.clear();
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
