#include "effects/eq/Goniometer.h"

Goniometer::Goniometer (LockFreeQueue::Ptr left, LockFreeQueue::Ptr right)
    : leftQueue (std::move (left)), rightQueue (std::move (right))
{
    setOpaque (true);
    leftRead.insertMultiple (0, 0.0f, 200);
    rightRead.insertMultiple (0, 0.0f, 200);
    startTimerHz (40);
}

Goniometer::~Goniometer() { stopTimer(); }

void Goniometer::timerCallback()
{
    if (leftQueue == nullptr || rightQueue == nullptr || leftQueue->getNumReady() < 20)
        return;
    numRead = juce::jmin (leftQueue->readToArray (leftRead, 0), rightQueue->readToArray (rightRead, 0));
    repaint();
}

void Goniometer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101418));
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Path trace;
    for (int i = 0; i < numRead; ++i)
    {
        const juce::Point<float> p (w / 2 + leftRead[i] * w / 4, h / 2 - rightRead[i] * h / 4);
        if (i == 0)
            trace.startNewSubPath (p);
        else
            trace.lineTo (p);
    }
    g.setColour (juce::Colours::aquamarine.withAlpha (0.8f));
    g.strokePath (trace, juce::PathStrokeType (1.2f));
}
