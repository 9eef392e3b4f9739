#pragma once

#include "effects/eq/LockFreeQueue.h"
#include "effects/time/LfoDrivenEffect.h"
#include "effects/time/ModulatedDelayLine.h"

/** "Flanger" (type 8): the input plus a feedback echo enters a two-second line that is read
    2000 samples plus up to "Depth" behind the write, swept by the LFO. The wet signal feeds a
    feedback line a sixteenth of a bar long (the line grows with the bar and never shrinks), is
    widened or narrowed by "Spread", sampled for the goniometer and mixed with the input at 0.5
    each; "Mix" blends that with the dry input. */
class FlangerProcessor : public LfoDrivenEffect
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 8;
    /** Parameter indices. */
    enum Index
    {
        mixIndex = 0,
        depthIndex,
        feedbackIndex,
        freqIndex,
        warpIndex,
        phaseIndex,
        toneIndex,
        spreadIndex
    };
    /** Samples the read always trails the write by. */
    static constexpr float fixedDelay = 2000.0f;
    /** The slowest tempo the feedback line is sized for; slower tempi count as this. */
    static constexpr double slowestBpm = 20.0;

    /** Any thread. */
    FlangerProcessor();
    ~FlangerProcessor() override;

    /** "Flanger". */
    const juce::String getName() const override;
    /** Sizes the line (2 s), the wet block and the feedback line for the longest bar. Not the audio thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** The block path above. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new FlangerUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The LFO's scene, then its "Amp" and "Feedback" get their ranges back. */
    void loadScene (juce::ValueTree tree) override;

    /** Mid/side width of the first n samples of two channels: side x s, mid kept. */
    static void applySpread (juce::AudioBuffer<float>& buffer, int n, float s) noexcept;

    /** The last block's bar in samples, and the used length of the feedback line. Any thread. */
    int getBarLength() const noexcept { return barLength.load (std::memory_order_relaxed); }
    int getFeedbackLength() const noexcept { return feedbackLength.load (std::memory_order_relaxed); }

    ModulatedDelayLine line;
    /** Every tenth wet sample, left and right, for the goniometer. Made here and never replaced. */
    LockFreeQueue::Ptr leftQueue, rightQueue;
    int scopePhase = 0;

private:
    void readFeedback (juce::AudioBuffer<float>& buffer, int n) noexcept;
    void writeFeedback (int n, float gain) noexcept;
    void feedScope (int n) noexcept;
    void setLfoRanges();

    juce::AudioBuffer<float> wet { 2, 512 };
    juce::AudioBuffer<float> feedbackLine { 2, 512 };
    std::atomic<int> barLength { 44100 };
    std::atomic<int> feedbackLength { 512 };
    int feedbackPosition = 0;
    float previousFeedbackGain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlangerProcessor)
};
