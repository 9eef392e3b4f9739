/*
 * Compares the parameters' present values with those kept from the previous call, storing the new
 * ones in the same pass.
 */
#include "ui/style/ParameterValuesKey.h"
#include "parameters/ObjectWithParamArray.h"
#include "parameters/ParameterSetup.h"

bool ParameterValuesKey::changed (ObjectWithParamArray& owner)
{
    const auto count = (size_t) juce::jmax (0, owner.getNumParams());
    bool differs = count != values.size() || ! seen;
    seen = true;
    values.resize (count);
    for (size_t i = 0; i < count; ++i)
    {
        const auto* param = owner.getControlParameter ((int) i);
        // A null parameter counts as 0, so the later ones keep their index.
        const float now = param != nullptr ? ParameterSetup::valueOf (*param) : 0.0f;
        if (now != values[i])
        {
            values[i] = now;
            differs = true;
        }
    }
    return differs;
}
