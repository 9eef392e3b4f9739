#pragma once

#include "effects/distortion/ChebyshevWaveShaper.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/eq/MultiBandEQProcessor.h"
#include "framework/KnobGlide.h"

#include <array>

/** "Overdrive 5" (type 18): pre-gain, a power-law fattening curve, four Chebyshev shapers of
    orders 2 to 5 whose harmonics are added by "Dist B" to "Dist E", the embedded four-band
    equaliser and compressor, and a post-gain. A new overdrive is off until "Enabled" is set;
    "Mix" blends dry and wet. The even orders' DC reaches the equaliser and compressor. */
class OverdriveProcessor : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 18;
    /** Parameter indices. */
    enum Index
    {
        enabledIndex = 0,
        mixIndex,
        preGainIndex,
        fattenIndex,
        distBIndex,
        distCIndex,
        distDIndex,
        distEIndex,
        lowIndex,
        midIndex,
        midHiIndex,
        hiIndex,
        thresholdIndex,
        ratioIndex,
        postGainIndex,
        numParams
    };
    static constexpr int numShapers = 4;
    /** The normalised default of "Pre Gain": the linear place of 0 dB in -100..24. */
    static constexpr float preGainDefault = 100.0f / 124.0f;

    /** Message thread (the factory). */
    OverdriveProcessor();
    ~OverdriveProcessor() override;

    /** "Overdrive 5". */
    const juce::String getName() const override;
    void releaseResources() override {}
    bool hasEditor() const override { return true; }
    /** Takes the head, null included, and hands it to the equaliser and the compressor. */
    void setPlayHead (juce::AudioPlayHead* head) override;
    /** Sizes the buffers and the shapers and prepares the compressor, then the equaliser. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Audio thread; allocates, locks and waits on nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new OverdriveUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The compressor's state into the "compressor" child, the equaliser's into "equaliser". */
    void saveScene (juce::ValueTree scene) override;
    /** Each embedded state from its child (compressor first); "Pre Gain"'s range is re-imposed. */
    void loadScene (juce::ValueTree scene) override;

    /** Every sample becomes |x|^exponent (exponent above 0) with the sign of x, as powf gives it
        but for a rare last bit. width picks the register (4, 8 or 16 float lanes; 0 for the
        widest the processor runs); a width it can't run does nothing. Any thread. */
    static void fatten (float* x, int n, float exponent, int width = 0) noexcept;
    /** Whether the processor runs fatten at that width. */
    static bool canFattenAtWidth (int width) noexcept;

    std::array<ChebyshevWaveShaper, numShapers> shapers;
    CompressorProcessor compressor;
    MultiBandEQProcessor equaliser;

    /** The stages before the equaliser on the first n samples (at most the prepared block):
        pre-gain (in place on buffer), fattening and harmonics, into the main buffer. Audio thread. */
    void drive (juce::AudioBuffer<float>& buffer, int n) noexcept;
    /** The signal on its way through the effect; after drive, what the equaliser receives. */
    const juce::AudioBuffer<float>& getMainBuffer() const noexcept { return mainBuffer; }

private:
    void configurePreGain();
    /** The gain knobs' linear gains (each in the precision it has always been worked out in). */
    static float preGainOf (double db) noexcept;
    static float postGainOf (float db) noexcept;
    void addHarmonics (int n) noexcept;

    juce::AudioBuffer<float> harmonicsSum, mainBuffer;
    int preparedBlock = 0;
    /** The gains glide to the knobs: a jump would otherwise click, and outrun the compressor. */
    KnobGlide::Ramp preGain { 1.0f }, postGain { 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverdriveProcessor)
};
