#pragma once

#include "ui/modulation/XY_Graph.h"

#include <functional>

class LumethEQAP;

/** The parametric equaliser's frequency graph: a band's frequency on x, its gain on y.
    Only what the parameter menu and the compressor's detector view need exists yet. */
class ParaFreqGraph : public XY_Graph
{
public:
    /** A graph of the equaliser (which outlives it), or of none. */
    explicit ParaFreqGraph (LumethEQAP* equaliser = nullptr) : eq (equaliser) {}

    /** Called whenever the focused band changes; empty by default. */
    std::function<void()> onBandFocus;

    LumethEQAP* eq;
};
