#pragma once

#include "ui/style/ColorShiftingComponent.h"

class LumethEQAP;

/** The parametric equaliser's editor. Its band views do not exist yet; the compressor's detector
    view already places the band panel. Message thread only. */
class LumethEditor : public ColorShiftingComponent
{
public:
    /** An editor of the equaliser, which outlives it. */
    explicit LumethEditor (LumethEQAP* equaliser) : eq (equaliser) {}

    /** The controls of the equaliser's focused band: empty until the bands exist. */
    class FilterBandControls : public ColorShiftingComponent
    {
    public:
        /** Controls of the equaliser, which outlives them. */
        explicit FilterBandControls (LumethEQAP* equaliser) : eq (equaliser) {}

        LumethEQAP* eq;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterBandControls)
    };

    LumethEQAP* eq;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumethEditor)
};
