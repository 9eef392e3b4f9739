#pragma once

#include "effects/dynamics/ProbabilitySequencer.h"
#include "framework/InternalPlugin.h"
#include "parameters/ADSR_Generator.h"

/** "Chance Gate": on each sixteenth note of the shared transport a step of the probability
    sequence may fire; a fired step swells the sound up from silence over the "Attack" time,
    a step that does not fire releases a swell still rising. The swell drives the volume of the
    effect's own channel strip, through which the block passes.

    The shared play head is the only clock: the host's play head may be handed over per block and
    then null, so it is never kept. Steps are decided once per block, from the block's start. */
class GaterProcessor : public InternalPlugin
{
public:
    /** Builds the effect with stereo "In" and "Out", its sequence and its envelope. Any thread. */
    GaterProcessor();
    ~GaterProcessor() override;

    /** "Chance Gate". */
    const juce::String getName() const override;
    bool hasEditor() const override;
    void releaseResources() override;
    /** Gives the envelope the rate and sizes the strip's meters. Message thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** The gate, see the class comment. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new GaterMachineUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The sixteen probabilities, "prob0" to "prob15". */
    void saveScene (juce::ValueTree scene) override;
    void loadScene (juce::ValueTree scene) override;

    /** The effect's type number. */
    static constexpr INTERNAL_PLUGIN_TYPE gaterType = 32;

    AudioNode gateStrip { "" };
    ProbabilitySequencer sequencer;
    ADSR_Generator envelope;

private:
    /** Holds "Mix" at its maximum: the strip is the effect, dry never comes back in. */
    void holdMixAtMaximum() noexcept;
    /** The shared play head's position in quarter notes; 0 when it has none. */
    double readSharedPosition() const noexcept;
    /** Decides the step of the slot and fires or releases the envelope. */
    void beginStep (int slot) noexcept;
    /** Writes the envelope's level into the strip's volume and runs the strip. */
    void applyGate (juce::AudioBuffer<float>& buffer, float level) noexcept;

    /** The step slot of the previous block; decided is false until the first block ran, so
        that the first block decides its own step. */
    int lastSlot = 0;
    bool decided = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GaterProcessor)
};
