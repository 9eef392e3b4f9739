#pragma once

#include "engine/PluginProcessor.h"
#include "framework/InternalPlugin.h"
#include "framework/PlugLoadSave.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace state_testing
{
/** A small internal effect with one parameter of each save scope; it doubles its input scaled by
    its "Drive", so processed and dry audio differ. */
class ProbePlugin : public InternalPlugin
{
public:
    ProbePlugin()
        : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        for (auto [name, scope] : { std::pair<const char*, int> { "Drive", 0 }, { "Tone", 1 }, { "Pref", 2 } })
        {
            auto* p = new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
            p->setName (name);
            p->settingsScope = scope;
            p->updateValue (0.5f, false, 0.0);
            params.add (p);
        }
        initParams();
    }

    ~ProbePlugin() override
    {
        // Stops the worker while the subclass still exists: a job may call into it.
        stopBackgroundWork();
    }

    const juce::String getName() const override { return "Probe Plug 5"; }
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        buffer.applyGain (2.0f * (0.5f + getControlParameter (0)->getValue()));
    }
    juce::Component* createNativeUI() override { return new juce::Component(); }

    void saveScene (juce::ValueTree scene) override { scene.setProperty ("probeKey", probeKey, nullptr); }
    void loadScene (juce::ValueTree scene) override { probeKey = (int) scene.getProperty ("probeKey", -1); }

    MidiParam& param (int i) { return *getControlParameter (i); }

    int probeKey = 7;
};

inline std::unique_ptr<InternalPlugin> makeProduct()
{
    return std::unique_ptr<InternalPlugin> (dynamic_cast<InternalPlugin*> (createPluginFilter()));
}

/** Bytes of the host chunk. */
inline juce::MemoryBlock chunkOf (InternalPlugin& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline juce::ValueTree treeOf (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

/** Runs the message loop until the worker has applied `count` states in all. */
inline bool waitForApplied (InternalPlugin& p, int count, int timeoutMs = 5000)
{
    return testing_helpers::runMessageLoopUntil ([&] { return p.getNumStatesApplied() >= count && ! p.isLoading(); },
                                                 timeoutMs);
}

/** Runs the message loop until the worker is idle. */
inline bool waitUntilIdle (InternalPlugin& p, int timeoutMs = 5000)
{
    return testing_helpers::runMessageLoopUntil ([&] { return ! p.isLoading(); }, timeoutMs);
}
} // namespace state_testing
