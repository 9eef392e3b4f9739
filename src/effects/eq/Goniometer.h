#pragma once

#include "effects/eq/LockFreeQueue.h"
#include "framework/MySharedData.h"
#include "ui/modulation/XY_Graph.h"

/** The stereo X-Y scope: each left/right pair of two queues as a point (left across, right
    down), joined into a path coloured by level, with a slowly drifting zoomed and turned copy.
    With linked axes it is also an X-Y pad. Message thread only; it is the single reader of
    both queues, which it keeps alive by reference. */
class Goniometer : public XY_Graph
{
public:
    Goniometer (LockFreeQueue::Ptr leftQueue, LockFreeQueue::Ptr rightQueue);
    ~Goniometer() override;

    /** Draws one frame into the scope image from what waits in the queues. */
    void refreshGraph();
    /** Fills the background, clears the image, draws a frame and shows it. */
    void paint (juce::Graphics& g) override;
    /** While samples arrive, and once more after they stop, which empties the scope. */
    bool frameChanged() override;
    /** Rescales the image from 100 x 100 up; smaller sizes keep it. */
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** A point's level 0..1 from its samples: the dB of |L/2| + |R/2| over -100 dB. */
    static float pointLevel (float l, float r) noexcept;

    LockFreeQueue::Ptr left, right;
    juce::Array<float> leftBuffer, rightBuffer;
    float level = 0.0f;
    float zoom = 1.05f;
    float turn = 0.0f;
    float fade = 0.75f;
    juce::Image scopeImage { juce::Image::ARGB, 600, 600, true };

private:
    /** Whether the copy drifts now: without a time signature and in the first beat of a bar. */
    bool driftsNow() const;
    /** The point colour of a level. */
    juce::Colour pointColour (float v) const;
    void strokeTrace (const juce::Path& path, int w, int h);

    juce::SharedResourcePointer<MySharedData> sharedData;
    /** Whether the last asked frame had samples to draw. */
    bool tracing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Goniometer)
};
