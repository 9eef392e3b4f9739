#pragma once

#include "effects/dynamics/SimpleLimiter.h"
#include "effects/eq/FFTProcessor.h"
#include "effects/eq/FilterBand.h"
#include "framework/InternalPlugin.h"
#include "framework/KnobGlide.h"
#include "parameters/DeferredNotifier.h"

#include <array>

/** "Lumeth EQ" (type 6), the ten-band parametric equaliser, also embedded by the compressor as
    its detector equaliser. Each band is a FilterBand whose "Freq ", "Gain " and "Q " parameters
    glide over 50 ms; the filtered block then passes "Post Gain" and the output limiter. Three
    analysers see the input, the output and both together (the difference view's two pipes).
    The base mixes the phase-matched dry copy by "Mix".

    Threads. The audio thread owns the bands' smoothed values and designs gliding bands once per
    block without waiting or allocating. Other threads change a band's type, order and switches
    (atomics), then call moveFilter, which settles the "Q" range and "Gain" enabling and asks the
    audio thread for a design. Curves and paths belong to the message thread; they read designs
    through FilterBand::copyDesign. */
class LumethEQAP : public InternalPlugin,
                   private DeferredNotifier::Client
{
public:
    static constexpr int numBands = 10;
    /** Parameter indices: "Mix", "Post Gain", then three per band from firstBandIndex. */
    enum Index
    {
        mixIndex = 0,
        postGainIndex,
        firstBandIndex
    };
    static constexpr int freqIndex (int band) noexcept { return firstBandIndex + 3 * band; }
    static constexpr int gainIndex (int band) noexcept { return firstBandIndex + 3 * band + 1; }
    static constexpr int qIndex (int band) noexcept { return firstBandIndex + 3 * band + 2; }

    /** Any thread but the audio one. */
    LumethEQAP();
    ~LumethEQAP() override;

    /** "Lumeth EQ". */
    const juce::String getName() const override;
    bool hasEditor() const override { return true; }
    void releaseResources() override {}
    /** The play head of the effect and its analysers; null too, as hosts hand one over per block. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Sets the 50 ms glides, prepares the analysers and asks for a design of every band.
        Preparing thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Glides and filters through the active bands, feeds the analysers, applies the post gain
        and the limiter. Audio thread; allocates nothing, never waits. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new LumethEditor; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The six keys of every band, then the limiter's four. Owner's saving thread. */
    void saveScene (juce::ValueTree scene) override;
    /** Reads what saveScene writes (order held to 1..8, a type outside 1..8 becomes 8), settles
        every band and asks for its design. Load-save thread, while the block does not run. */
    void loadScene (juce::ValueTree scene) override;

    /** Audio thread (and the preparing thread): new ramp targets from the band's parameters,
        each only when it moved by more than 0.001. */
    void updateFilterParams (int band) noexcept;
    /** After a type or order change: fits the band's "Q" range and "Gain" enabling to them and
        asks the audio thread for a design at its next block (taken once the band is active).
        Nothing while the shared sample rate is 0 or for an index outside 0..9. Not the audio thread. */
    void moveFilter (int band);
    /** Recomputes the band curves (linear magnitude at numPoints mel-spaced frequencies) that
        changed and the combined curve of the bands acting on both channels. Only when something
        changed are the cached paths cleared and a change message sent, from the deferred
        notifier. Returns whether anything changed. Message thread. */
    bool refreshResponseCurves (int numPoints);
    /** A copy of the cached path of band 0..9, or of the combined curve for -1, rebuilt when
        empty: x the grid index, y the level in dB. Empty before any refresh. Message thread. */
    juce::Path getFreqResponse (int band);
    /** Makes band b the focused one: a band not placed yet is placed in the middle of the
        frequency axis and switched on. Sends a change message when the focus changed. -1 for
        none. Message thread. */
    void focusBand (int b);
    /** The number of curve points in use (0 before the first refresh). Message thread. */
    int getNumCurvePoints() const noexcept { return frequencyGrid.size(); }

    std::array<FilterBand, numBands> bands;
    SimpleLimiter limiter;
    FFTProcessor inputAnalyser, outputAnalyser, comparisonAnalyser;
    /** Cleared by an embedder whose output is not heard (the compressor's detector): a limiter
        there would hide every level above its threshold from the detector. */
    bool limitsOutput = true;
    /** The band the editors show; -1 for none. Message thread. */
    int focusedBand = -1;

    static constexpr INTERNAL_PLUGIN_TYPE lumethType = 6;
    /** The longest piece run with one design while a band glides, in samples. */
    static constexpr int glidingPiece = 64;

private:
    void handleDeferredWork() override;
    /** Audio thread: one piece of at most the input copy's length, `start` samples into the block. */
    void processPiece (juce::AudioBuffer<float>& buffer, int start, juce::MidiBuffer& midi) noexcept;
    /** Audio thread: glides the band by n samples and designs it when it moved or was asked to. */
    void glideAndDesign (int band, int n) noexcept;
    /** Audio thread: feeds the comparison analyser, second pipe first, so every input sample a
        view reads already has its processed match. */
    void feedComparison (const juce::AudioBuffer<float>& processed, int n, juce::MidiBuffer& midi) noexcept;
    /** The bits of what decides a band's curve and its part of the combined one. */
    static int curveFlagsOf (const FilterBand& band) noexcept;

    std::array<std::atomic<bool>, numBands> designRequested;
    /** "Post Gain" glides: a jump would otherwise outrun the output limiter's attack. */
    KnobGlide::Ramp postGain { 0.0f };
    /** The glide's length, taken by the first block after preparing; 0 once taken. */
    int postGainGlide = 0;
    juce::AudioBuffer<float> inputCopy;

    // Message thread.
    juce::Array<double> frequencyGrid, combinedResponse;
    juce::Path combinedPath;
    std::array<int, numBands> shownFlags;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumethEQAP)
};
