#pragma once

#include "parameters/ParameterAutomator.h"
#include "ui/style/ColorShiftingComponent.h"

/** The common base of the modulator editors: it keeps its modulator alive for as long as the
    editor exists, even after the plug-in has replaced it. Message thread only. */
class AutoModEditor : public ColorShiftingComponent
{
public:
    explicit AutoModEditor (AutoMod::Ptr m) : mod (std::move (m)) {}
    ~AutoModEditor() override = default;

    AutoMod::Ptr mod;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoModEditor)
};
