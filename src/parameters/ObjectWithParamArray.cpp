/*
 * Keeps an indexed parameter list that grows on demand, when an index past the end is asked for or
 * when a longer array is linked. ParamList owns the appended placeholders. Linking points the
 * leading entries at the other array's parameters, and unlinking leaves the entries in place.
 */
#include "parameters/ObjectWithParamArray.h"

ObjectWithParamArray::ObjectWithParamArray() = default;

ObjectWithParamArray::~ObjectWithParamArray()
{
    // Parameters handed over by releaseOwnership are left for their new owner to delete.
    params.clear();
    groups.clear();
}

int ObjectWithParamArray::getNumParams()
{
    return params.size();
}

MidiParam* ObjectWithParamArray::getControlParameter (int index)
{
    return params[index];
}

juce::String ObjectWithParamArray::getControlParameterName (int)
{
    return "gah";
}

ParameterValueObject* ObjectWithParamArray::getParamAsValue (int index)
{
    jassert (juce::isPositiveAndBelow (index, params.size()));
    return params.getUnchecked (index)->getValueObject();
}

void ObjectWithParamArray::addParamGroup (int start, int end, juce::String name)
{
    groups.add ({ start, end, std::move (name) });
}

MidiParam* ObjectWithParamArray::getMidiParam (int index)
{
    if (index < 0)
        return nullptr;

    while (params.size() <= index)
    {
        const auto placeholderName = "Parameter" + juce::String (params.size());
        // add returns null once the list is full at 16384 entries; giving up here keeps the loop
        // from running forever.
        if (params.add (new MidiParam (placeholderName, juce::NormalisableRange<float> (0.0f, 1.0f))) == nullptr)
            return nullptr;
    }

    return params[index];
}

void ObjectWithParamArray::linkToOtherParamArray (ObjectWithParamArray* other)
{
    if (other == nullptr)
    {
        for (auto* param : params)
            param->linkToParam (nullptr, true);
        return;
    }

    const int otherCount = other->getNumParams();

    while (params.size() < otherCount)
    {
        const auto placeholderName = "Parameter" + juce::String (params.size() + 1);
        if (params.add (new MidiParam (placeholderName, juce::NormalisableRange<float> (0.0f, 1.0f))) == nullptr)
            break;
    }

    int k = 0;
    // k counts linked entries while i walks the sources, so a skipped source leaves no gap:
    // sources A, Enabled, B link entry 0 to A and entry 1 to B.
    for (int i = 0; i < params.size(); ++i)
    {
        if (i < otherCount)
        {
            auto* source = other->getControlParameter (i);
            if (source != nullptr && source->getName (0) != "Enabled")
            {
                params.getUnchecked (k)->linkToParam (source, true);
                ++k;
            }
        }
        else
        {
            params.getUnchecked (i)->linkToParam (nullptr, true);
        }
    }
}
