#include "ui/modulation/AutoModLayout.h"
#include "framework/InternalPlugin.h"

AutoModLayout::AutoModLayout (InternalPlugin* p, int index) : paramIndex (index), processor (p)
{
    if (p != nullptr)
        paramName = p->getControlParameterName (index);
    setSize (500, 300);
}

AutoModLayout::~AutoModLayout() = default;

void AutoModLayout::refreshUI()
{
    auto* p = processor.get();
    if (p == nullptr || p->isLoading() || p->isSaving())
        return;
    const int numMods = p->mods.size();
    selectedMod = numMods > 0 ? ((selectedMod % numMods) + numMods) % numMods : 0;
    repaint();
}

void AutoModLayout::paint (juce::Graphics& g)
{
    g.fillAll (findColour (10001));
    g.setColour (findColour (10006));
    g.drawText (paramName + " - modulator " + juce::String (selectedMod + 1), getLocalBounds().reduced (10),
                juce::Justification::centredTop, true);
}
