#pragma once

#include "parameters/ParameterReferencer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A two-axis graph whose handle moves two parameters. Only the axis links exist yet.
    Message thread only. */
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

private:
    juce::WeakReference<MidiParam> xParam, yParam;
};
