#pragma once

#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/LockFreeQueue.h"

#include <vector>

class WaveGenAutomator;

/** "BitCrusher" (type 17): truncates every sample to a bit depth, holds samples in groups
    (rate reduction), adds Gaussian noise that may follow the crushed signal and always passes an
    embedded auto-filter swept by a permanent LFO, sets the stereo width and feeds every tenth
    output pair to a stereo scope. The filter works on the noise only. "Mix" blends dry and wet. */
class BitCrusherProcessor : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 17;
    /** Parameter indices. */
    enum Index
    {
        enabledIndex = 0,
        mixIndex,
        noiseIndex,
        bitsIndex,
        rateIndex,
        noiseModeIndex,
        spreadIndex,
        filterEnabledIndex,
        filterMixIndex,
        filterFreqIndex,
        filterResIndex,
        filterGainIndex,
        lfoFreqIndex,
        lfoAmpIndex,
        lfoSkewIndex,
        lfoPhaseIndex,
        numParams
    };
    /** Every how many output samples one reaches the scope. */
    static constexpr int scopeDecimation = 10;

    /** Message thread (the factory). */
    BitCrusherProcessor();
    ~BitCrusherProcessor() override;

    /** "BitCrusher". */
    const juce::String getName() const override;
    void releaseResources() override {}
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override {}
    bool hasEditor() const override { return true; }
    /** Takes the head, null included, and hands it to the filter and its analyser. */
    void setPlayHead (juce::AudioPlayHead* head) override;
    /** Prepares the filter and sizes every buffer for the block. Not the audio thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Crush, hold, noise, spread, scope. Audio thread; allocates, locks and waits on nothing.
        An unprepared processor, or one without a sample rate, leaves the block as it is. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new BitCrusherUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The filter's whole state into the scene's "filter" child. */
    void saveScene (juce::ValueTree scene) override;
    /** The filter's state from the "filter" child; the ranges of "Bits" and "Rate Reduction"
        and the LFO's depth on the cutoff are re-imposed; the editors are told. */
    void loadScene (juce::ValueTree scene) override;

    /** The filter's LFO (the base's modulator on index 9), or null. Message thread. */
    WaveGenAutomator* getFilterLfo();

    /** Truncates every sample towards zero to a whole multiple of 2^-bits. */
    static void crush (float* x, int n, float bits) noexcept;
    /** Repeats the first sample of every group of `hold` samples, groups starting at index 0. */
    static void holdGroups (float* x, int n, int hold) noexcept;
    /** Mid/side width: w 0 is mono, 1 leaves the pair, 2 doubles the side. */
    static void spread (float* left, float* right, int n, float w) noexcept;

    AutoFilterProcessor noiseFilter;
    LockFreeQueue::Ptr scopeLeft, scopeRight;

private:
    void fillGaussian (int n) noexcept;
    void makeNoise (int n, float gain, bool followSignal) noexcept;
    void feedScope (int n) noexcept;
    void imposeRanges();
    void setLfoDepth();

    juce::AudioBuffer<float> noiseBuffer { 2, 512 };
    juce::AudioBuffer<float> crushBuffer { 2, 512 };
    /** Views of the first n samples of the two buffers, pointing into their prepared storage. */
    juce::AudioBuffer<float> noiseView, crushView;
    std::vector<float> noiseSamples = std::vector<float> (512, 0.0f);
    /** This instance's own generator: juce's system generator is shared by every thread. */
    juce::Random random;
    int scopePhase = 0;
    int preparedBlock = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BitCrusherProcessor)
};
