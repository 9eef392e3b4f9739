#pragma once

#include "parameters/ParameterReferencer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A two-axis graph whose handle moves two parameters: a press or drag sets X to the pointer's
    horizontal position and Y to its height, each as a 0..1 position. Nothing moves while X is
    unlinked. Message thread only. */
class XY_Graph : public juce::Component
{
public:
    /** Links the horizontal and vertical axes; either may be null, which unlinks that axis. */
    void linkXY (MidiParam* x, MidiParam* y)
    {
        xParam = x;
        yParam = y;
    }

    /** The parameter of the horizontal axis, or null. */
    MidiParam* getXParam() const noexcept { return xParam.get(); }
    /** The parameter of the vertical axis, or null. */
    MidiParam* getYParam() const noexcept { return yParam.get(); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (xParam == nullptr)
            return;
        for (auto* p : { xParam.get(), yParam.get() })
            if (p != nullptr)
                p->startGesture();
        moveAxesTo (e.position);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (xParam != nullptr)
            moveAxesTo (e.position);
    }

    void mouseUp (const juce::MouseEvent&) override
    {
        for (auto* p : { xParam.get(), yParam.get() })
            if (p != nullptr)
                p->endGesture();
    }

private:
    void moveAxesTo (juce::Point<float> position)
    {
        if (getWidth() <= 0 || getHeight() <= 0)
            return;
        if (auto* x = xParam.get())
            x->updateValue (juce::jlimit (0.0f, 1.0f, position.x / (float) getWidth()), true, 0.0);
        if (auto* y = yParam.get())
            y->updateValue (juce::jlimit (0.0f, 1.0f, 1.0f - position.y / (float) getHeight()), true, 0.0);
    }

    juce::WeakReference<MidiParam> xParam, yParam;
};
