#pragma once

#include "effects/eq/FFTProcessor.h"
#include "framework/InternalPlugin.h"

#include <complex>
#include <vector>

/** "Vocoder" (type 31, made by the factory only, not listed): a phase-vocoder pitch shifter.
    It analyses the left input in Hann-windowed frames of N/2 samples every hop of H = N/4,
    moves each bin to the bin nearest its true frequency times the ratio, resynthesises with
    accumulated phases and overlap-adds a mono signal onto both outputs.

    Hops are counted across blocks through an input FIFO, so every block length is analysed whole
    and the output is the same whatever the host's block sizes. An input sample comes out two
    hops later: one hop waiting in the FIFO, and one more because the frame it lands in is
    overlap-added from its own start, which lies two hops back. The effect reports those two
    hops. N is the next power of two at or above the prepared block, at least 512. The transform is the embedded analyser's juce FFT engine, which no view of this
    effect ever attaches to, so the audio thread uses it without the analyser's readers' lock. */
class Vocoder : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 31;
    /** Parameter indices. */
    enum Index
    {
        mixIndex = 0,
        shiftIndex,
        shift2Index
    };

    /** Any thread. */
    Vocoder();
    ~Vocoder() override;

    /** "Vocoder". */
    const juce::String getName() const override;
    void releaseResources() override {}
    bool hasEditor() const override { return true; }
    /** The analyser gets the play head too. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Chooses N, sizes every array and reports the two hops of latency. Not while a block runs. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Shifts the left input; both outputs get the result. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Asks the editor to lay itself out again, once a rate is known. */
    void parameterValueChanged (int index, float value) override;
    /** A new VocoderUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;

    /** The transform size for a prepared block size. */
    static int fftSizeFor (int blockSize) noexcept { return juce::nextPowerOfTwo (juce::jmax (512, blockSize)); }
    /** The transform size in use; 0 before prepare. */
    int getFFTSize() const noexcept { return fftSize; }

    FFTProcessor analyser;

private:
    /** Analyses the last two hops, shifts and resynthesises one frame, and moves the next hop
        of finished output into outputHop. */
    void runHop() noexcept;
    /** Whether the frame just transformed holds only finite bins. */
    bool spectrumIsFinite() const noexcept;
    void analyse (float ratio) noexcept;
    void resynthesise() noexcept;

    int fftSize = 0, hop = 0, hopFill = 0;
    std::vector<float> analysisFrame, magnitude, trueBin, lastPhase, shiftedMagnitude, shiftedBin, synthesisPhase,
        synthesisGrain, overlap, outputHop, work;
    std::vector<std::complex<float>> spectrum, shiftedSpectrum;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vocoder)
};
