#pragma once

#include "ui/modulation/XY_Graph.h"
#include "ui/style/AfterglowFrames.h"

class RingModProcessor;

/** The ring modulator's polar scope: each batch of scope samples becomes a slowly turning trace
    around the centre, radius by value. Its image is kept between frames and faded, turned and
    zoomed a little each frame, so earlier traces leave a trail. A pad for the ring modulator's
    "Freq" across and "Mix" up. Message thread only. */
class CircleScope : public XY_Graph
{
public:
    explicit CircleScope (RingModProcessor& processor);
    ~CircleScope() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Draws the next frame into the image while samples arrive and until the trail has faded
        out; then the picture holds still and is not drawn again. */
    bool frameChanged() override;
    /** Draws one frame of whatever the queue holds into the image. */
    void refreshGraph();

    juce::Image image;

    /** Frames drawn after the last samples arrived, by when the trail has faded out whole. */
    static constexpr int quietFramesShown = 80;

private:
    float random();

    RingModProcessor& processor;
    juce::Array<float> readBuffer;
    juce::Colour colour { juce::Colours::darkblue };
    AfterglowFrames afterglow;
    float phase = 0.0f, speed = 0.2f, hueDrift = 0.0f, saturation = 0.3f, rotation = 0.03f, fade = 0.75f, zoom = 0.03f;
    juce::Point<float> lastPoint;
    juce::AffineTransform transform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleScope)
};
