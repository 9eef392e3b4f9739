#pragma once

#include "browser/ValueTreeTable.h"
#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** The search pane of one plug-in's presets, for now the plug-in's known presets in a table;
    a double click loads the preset into the plug-in. Message thread only. */
class SearchLayout : public ColorShiftingComponent
{
public:
    explicit SearchLayout (InternalPlugin* processor);
    ~SearchLayout() override;

    void resized() override;
    /** Re-reads the plug-in's preset list. */
    void refresh();

    ValueTreeTable results;

private:
    juce::WeakReference<InternalPlugin> processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchLayout)
};
