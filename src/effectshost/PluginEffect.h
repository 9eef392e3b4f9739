#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "framework/AudioNode.h"
#include "parameters/ObjectWithParamArray.h"
#include "parameters/ParameterReferencer.h"

class EffectsHost;

/** The working half of an effect slot: owns the hosted instance, carries the slot's
    "enabled", "Mix" and "Live" parameters and the mirrors of the instance's parameters,
    and holds the slot lock that the audio thread takes around the instance's processing.
    Linking, scene restore and the slot's block step grow here later. */
class PluginEffect : public juce::AudioProcessorListener,
                     public juce::ReferenceCountedObject,
                     public AudioNode,
                     public juce::ChangeBroadcaster,
                     public ObjectWithParamArray,
                     public juce::ChangeListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PluginEffect>;

    /** An effect with no instance, made by the chain for one new slot. */
    explicit PluginEffect (EffectsHost* owner);
    ~PluginEffect() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    /** Changes of the slot parameters and mirrors. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The value object of mirror i, or null while nothing is hosted. */
    ParameterValueObject* getParamAsValue (int index) override;
    /** False: slots have no custom view of their own. */
    virtual bool hasCustomUI() { return false; }

    /** True when an instance is hosted and describes itself as "Native". */
    bool isNativeEffect();
    /** True while an instance is hosted. */
    bool hasPlugin() const noexcept { return plugin != nullptr; }
    /** The hosted instance, or null. */
    juce::AudioPluginInstance* getPlugin() const noexcept { return plugin.get(); }
    /** Deletes the hosted instance. */
    void removePlugin();
    /** The position of this effect in its chain, or -1. */
    int getIndex() const;

    EffectsHost* host;
    juce::ValueTree sceneNode { "plugEffectNode" };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetRamp { 0.0f };
    juce::AudioBuffer<float> wetBuffer;
    juce::CriticalSection slotLock;
    MidiParam enabled { "enabled", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam mix { "Mix", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam live { "Live", juce::NormalisableRange<float> (0.0f, 1.0f) };
    juce::String pluginIdentifier;

    static constexpr int initialMirrors = 10;
    static constexpr int wetRampSamples = 1000;

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEffect)
};
