#pragma once

#include "effects/time/LfoDrivenEffect.h"
#include "effects/time/ModulatedDelayLine.h"

/** "Vibrato" (type 38): the input read back from a two-second line at a delay the LFO sweeps
    between 0 and twice "Depth" x "Delay"; the output is the delayed signal, which "Mix" blends
    with the dry input. */
class VibratoProcessor : public LfoDrivenEffect
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 38;
    /** Parameter indices. */
    enum Index
    {
        mixIndex = 0,
        delayIndex,
        depthIndex,
        freqIndex,
        warpIndex
    };

    /** Any thread. */
    VibratoProcessor();
    ~VibratoProcessor() override;

    /** "Vibrato". */
    const juce::String getName() const override;
    /** Sizes the line (2 s), the work block and the LFO. Not the audio thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Writes, sweeps and reads the line; the block becomes the delayed signal. Disabled: the
        block and every state stay as they are. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new VibratoUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The LFO's scene, then its "Amp" gets its plain 0..1 range back. */
    void loadScene (juce::ValueTree tree) override;

    ModulatedDelayLine line;

private:
    void setLfoRanges();

    juce::AudioBuffer<float> work { 2, 512 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibratoProcessor)
};
