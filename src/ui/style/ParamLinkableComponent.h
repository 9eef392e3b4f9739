#pragma once

#include <juce_core/juce_core.h>

class ObjectWithParamArray;

/** What a parameter control may be linked to: the object whose parameters its menu offers.
    The editor that owns the control sets it, usually to its effect. Message thread only. */
class ParamLinkableComponent
{
public:
    /** The object whose parameters the control's menu lists for linking; not owned, may be null. */
    ObjectWithParamArray* linkTarget = nullptr;
    /** A name kept with the link target. */
    juce::String linkName { "noname" };
};
