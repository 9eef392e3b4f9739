#pragma once

#include "effects/eq/LockFreeQueue.h"
#include "ui/modulation/XY_Graph.h"

/** The stereo X-Y scope: each left/right pair read from two queues is a point, left across and
    right up, joined into a trace; also a pad for the two parameters it is linked to.
    Message thread only. */
class Goniometer : public XY_Graph,
                   private juce::Timer
{
public:
    Goniometer (LockFreeQueue::Ptr left, LockFreeQueue::Ptr right);
    ~Goniometer() override;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    LockFreeQueue::Ptr leftQueue, rightQueue;
    juce::Array<float> leftRead, rightRead;
    int numRead = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Goniometer)
};
