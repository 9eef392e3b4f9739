#pragma once

#include <vector>

class ObjectWithParamArray;

/** For the frameChanged of a view that draws from its effect's parameters: remembers their
    values (modulation included) between frames. Message thread only. */
class ParameterValuesKey
{
public:
    /** True when any value, or their number, differs from the last call's; the first call is
        true. Allocates only when the number of parameters grows. */
    bool changed (ObjectWithParamArray& owner);

private:
    std::vector<float> values;
    bool seen = false;
};
