#pragma once

#include "effects/eq/EQBand.h"
#include "effects/eq/FFTProcessor.h"
#include "framework/InternalPlugin.h"
#include "parameters/DeferredNotifier.h"

/** "Graphic Equalizer" (type 42): a 31-band parallel filter bank. Second-order low- and
    high-pass crossovers at mel-spaced frequencies split the input into adjacent bands, each
    band is scaled by its gain parameter and the bands are summed. At 0 dB the sum is not flat
    (the crossovers are not phase-compensated): that is the sound of the effect.

    Threads: rebuildAllBands designs on the message (or preparing) thread into a pending set
    under pendingLock; the audio thread copies it into its filters at its next block with a
    try-lock and restarts the gain ramps. A "Q" change reaches the message thread through the
    deferred notifier. */
class GraphicEQProcessor : public InternalPlugin,
                           private DeferredNotifier::Client
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE graphicEQType = 42;
    static constexpr int bandCount = 31;
    /** Index of "Q"; band i's gain is at firstBandIndex + i. */
    static constexpr int qIndex = 1, firstBandIndex = 2;

    /** The argument is ignored. Any thread but the audio one. */
    explicit GraphicEQProcessor (int = 0);
    ~GraphicEQProcessor() override;

    /** "Graphic Equalizer". */
    const juce::String getName() const override;
    bool hasEditor() const override { return true; }
    void releaseResources() override {}
    void* getPlatformSpecificData() override { return nullptr; }
    void loadScene (juce::ValueTree) override {}
    void saveScene (juce::ValueTree) override {}
    /** The play head, null included, becomes the effect's and its analyser's. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Preparing thread: designs the bands and sizes the buffers. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Audio thread: the filter bank, or the block untouched while "Enabled" is off; allocates nothing, never waits. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** "Q" asks the message thread for a rebuild. Any thread; lock-free. */
    void parameterValueChanged (int index, float value) override;
    /** A new GraphicEQUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;

    /** Designs every crossover into the pending set for the audio thread. Nothing while
        sampleRateInt is 0. Any thread but the audio one. */
    void rebuildAllBands();
    /** Audio thread: every band's crossovers forget what they heard; designs and gains stay. */
    void resetFilters() noexcept;
    /** Band i's frequency: the mel mapping at (i + 1) / 31. */
    static float bandFrequency (int band) noexcept;

    FFTProcessor analyser;
    const int numBands = bandCount;
    std::atomic<int> sampleRateInt { 0 };
    juce::OwnedArray<EQBand> bands;

private:
    using Stage = std::array<float, 5>;
    struct Crossovers
    {
        std::array<Stage, bandCount - 1> lowPass {}, highPass {};
        int rampLength = 0;
    };

    void handleDeferredWork() override { rebuildAllBands(); }
    /** Audio thread: takes a new pending set when there is one and the lock is free. */
    void takePendingDesign() noexcept;
    /** Audio thread: band i's linear gain from its dB, worked out again only when the dB moves. */
    float targetGain (int band) noexcept;

    juce::CriticalSection pendingLock;
    Crossovers pending;   // guarded by pendingLock
    std::atomic<juce::uint32> pendingSerial { 0 };
    juce::uint32 takenSerial = 0;
    /** The prepared block length: gains ramp across pieces of at most this many samples. */
    int pieceLength = 0;
    /** The audio thread's last dB and linear gain per band; a NaN dB is not converted yet. */
    std::array<float, bandCount> lastDb, lastGain {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQProcessor)
};
