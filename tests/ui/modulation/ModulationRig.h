#pragma once

#include "../../framework/StateTestHelpers.h"
#include "../style/ControlTestHelpers.h"
#include "parameters/DeferredNotifier.h"
#include "ui/style/StyleSheet.h"

#include <gtest/gtest.h>

namespace modulation_testing
{
/** An internal plug-in run block by block under a fake host transport at 120 bpm 4/4, with the
    message loop pumped between steps. */
class ModulationRig : public ::testing::Test
{
protected:
    static constexpr int blockSize = 512;
    static constexpr double sampleRate = 48000.0;

    void SetUp() override
    {
        StyleSheet::installIfMissing();
        plugin.isInEffectSlot = true;
        plugin.sharedData->currentSampleRate = sampleRate;
        plugin.sharedData->playHead.updateFromDAW (&host);
    }

    /** One host block: the transport moves on, then the plug-in runs its modulators. */
    void runBlock()
    {
        host.advance (blockSize, sampleRate);
        plugin.sharedData->playHead.updateFromDAW (&host);
        buffer.clear();
        // As the chain that hosts an effect does, each block starts from no modulation.
        for (int i = 0; i < plugin.getNumParams(); ++i)
            plugin.getControlParameter (i)->getValueObject()->modOffset = 0.0f;
        juce::MidiBuffer midi;
        plugin.processMods (buffer, midi);
    }

    void runBlocks (int n)
    {
        for (int i = 0; i < n; ++i)
            runBlock();
    }

    /** Delivers what the audio thread and the change broadcasters posted. */
    void pump (int ms = 20)
    {
        DeferredNotifier::flushPending();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    /** The modulator kinds in slot order, as digits. */
    juce::String kinds()
    {
        juce::String s;
        for (int i = 0; i < plugin.mods.size(); ++i)
            s << (plugin.mods.getMod (i) != nullptr ? plugin.mods.getMod (i)->modType.load() : -1);
        return s;
    }

    MidiParam& param (int i) { return *plugin.getControlParameter (i); }

    state_testing::ProbePlugin plugin;
    testing_helpers::FakePlayHead host;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

/** A press and release of the main mouse source at a point of a component, delivered to a
    listener (the toolbar or panel that listens to its children). */
template <typename Listener>
void pressOn (Listener& listener, juce::Component& target, juce::Point<float> at)
{
    listener.mouseDown (control_testing::mouseEvent (target, at, at));
}
}   // namespace modulation_testing
