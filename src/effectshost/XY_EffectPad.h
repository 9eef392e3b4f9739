#pragma once

#include "ui/modulation/XY_Graph.h"

class PluginReferencer;

/** The X-Y pad of an effect panel: it moves the slot's first two parameters at once (X the
    first, Y the second), which stand for the first two of the effect loaded in the slot.
    Message thread only. */
class XY_EffectPad : public XY_Graph
{
public:
    /** A pad on the slot's parameters 0 and 1; a parameter the slot lacks is linked as none. */
    explicit XY_EffectPad (PluginReferencer* slot);
    ~XY_EffectPad() override;

    /** A glow around the handle, its hue following the two values. */
    void refreshGraph() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XY_EffectPad)
};
