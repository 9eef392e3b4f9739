#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/SyncRepaintProxy.h"

class EnvFollowerProcessor;
class MidiParam;

/** The envelope follower's history: the last 300 envelope values in a band at the top and the
    last 300 block levels in dB below it, oldest at the left. It is the only reader of the
    processor's two display queues. Message thread only. */
class EnvGraph : public ColorShiftingComponent,
                 private SyncRepaintProxy
{
public:
    /** Reads the processor's queues, which outlive the graph; looks with the display, at most
        25 times a second, and repaints when a queue holds new values. */
    explicit EnvGraph (EnvFollowerProcessor& processorToShow);
    ~EnvGraph() override;

    void paint (juce::Graphics&) override;
    /** With a bound parameter, sets it to 1 - y / h; otherwise nothing. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** Takes what waits in the display queues into the rings. */
    void readQueues() noexcept;
    /** The level trace, fitted into the level band of a graph w x h. */
    juce::Path makeLevelTrace (int w, int h) const;
    /** The envelope trace, fitted into the envelope band of a graph w x h. */
    juce::Path makeEnvelopeTrace (int w, int h) const;

    static constexpr int historyLength = 300;
    /** The lowest level drawn, in dB. */
    static constexpr float floorDb = -100.0f;

    EnvFollowerProcessor& processor;
    /** What a press or a drag sets; none by default. */
    MidiParam* boundParam = nullptr;
    juce::Array<float> levelHistory, envelopeHistory;
    /** The next ring positions to write, which hold the oldest values. */
    int levelWritePos = 0, envelopeWritePos = 0;

private:
    bool frameChanged() override;
    void setBoundParam (const juce::MouseEvent&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvGraph)
};
