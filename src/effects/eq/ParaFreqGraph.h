#pragma once

#include "ui/modulation/XY_Graph.h"

/** The parametric equaliser's frequency graph: a band's frequency on x, its gain on y.
    Only what the parameter menu needs exists yet. */
class ParaFreqGraph : public XY_Graph
{
};
