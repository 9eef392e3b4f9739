#pragma once

#include "framework/InternalPlugin.h"
#include "ui/style/AfterglowFrames.h"
#include "ui/style/SyncRepaintComponent.h"

/** The oscilloscope of an effect's output: the last 1000 left-channel samples of its output
    strip as a glowing trace over a fading, drifting afterglow. Message thread only; it is the
    single reader of the strip's queue, which it keeps alive by reference. */
class OscScope : public SyncRepaintComponent
{
public:
    static constexpr int ringSize = 1000;

    /** A scope on the effect's output strip; a null effect shows only the background. */
    explicit OscScope (InternalPlugin* effectToWatch);
    ~OscScope() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** True while samples arrive that move the trace, and for a while after (the afterglow's
        last drift); then the picture holds still until the next such samples. Silence over a
        silent trace moves nothing. Keeps the strip feeding the queue. */
    bool frameChanged() override;

    /** Frames drawn after the last samples arrived: two seconds at the usual rate. */
    static constexpr int quietFramesShown = 80;

    /** The trace of a ring (oldest at index) fitted to a width and height: the samples span the
        middle 90 % of the height, with at least -1.1 .. 1.1 in view; larger values lie lower. */
    static juce::Path fitTrace (const juce::Array<float>& ring, int index, float width, float height);

    juce::Image traceImage { juce::Image::ARGB, 500, 100, true };
    juce::Point<float> drift;
    float fadeTerm = 0.8f;
    float driftSpeed = 0.0f;
    juce::Random random { juce::Time::currentTimeMillis() };
    juce::Array<float> ring;
    int ringIndex = 0;
    AfterglowFrames afterglow;
    /** The trace stroked last, in view pixels. */
    juce::Path lastTrace;

private:
    /** Moves the afterglow's drift and fade by a random step. */
    void walk();
    /** Drains the queue into the ring; non-finite samples count as 0. True when the trace
        drawn from the ring changed. */
    bool readSamples();
    void drawTrace (juce::Graphics& g, float peak);
    void drawEdgeBands (juce::Graphics& g);

    LockFreeQueue::Ptr queue;
    /** The strip, told of each read; null once it has gone. */
    juce::WeakReference<AudioNode> strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscScope)
};
