#pragma once

#include "parameters/ParamList.h"
#include "parameters/ParameterReferencer.h"

/** A named group of parameter indices, start to end inclusive. */
struct ParamGroup
{
    int start = 0;
    int end = 0;
    juce::String name;
};

/** Owner of an ordered list of parameters, reached by index, with named groups.

    The list only grows. Appending never moves existing entries, so the audio thread may walk
    the parameters (below getNumParams) while the message thread appends placeholders.
*/
class ObjectWithParamArray
{
public:
    ObjectWithParamArray();
    virtual ~ObjectWithParamArray();

    /** The number of parameters. */
    virtual int getNumParams();
    /** Parameter i, or null outside 0..count-1. */
    virtual MidiParam* getControlParameter (int index);
    /** A control's name; "gah" unless an owner names its controls. */
    virtual juce::String getControlParameterName (int index);
    /** The value object of parameter i; i must be valid. */
    virtual ParameterValueObject* getParamAsValue (int index);

    /** Appends a named group of indices (not checked). */
    void addParamGroup (int start, int end, juce::String name);
    /** Parameter i; past the end, placeholders "Parameter<n>" (0..1) are appended up to i; null for i < 0. */
    MidiParam* getMidiParam (int index);
    /** Mirrors another array's parameters (except "Enabled") in this one's first entries; null unlinks all. */
    void linkToOtherParamArray (ObjectWithParamArray* other);

    juce::Array<ParamGroup> groups;
    /** Append with params.add (new MidiParam (...)); the list owns what is added. A processor that
        registers an entry with the host (whose parameter tree then deletes it) first calls
        params.releaseOwnership on it. */
    ParamList params;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ObjectWithParamArray)
};
