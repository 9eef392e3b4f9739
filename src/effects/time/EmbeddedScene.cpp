#include "effects/time/EmbeddedScene.h"

void EmbeddedScene::save (InternalPlugin& inner, juce::ValueTree scene)
{
    // saveToTree clears the tree it is given, so it builds into a tree of its own first.
    juce::ValueTree built ("embedded");
    inner.saveToTree (built);

    for (int i = 0; i < built.getNumProperties(); ++i)
    {
        const auto name = built.getPropertyName (i);
        scene.setProperty (name, built.getProperty (name), nullptr);
    }
    for (const auto& child : built)
    {
        scene.removeChild (scene.getChildWithName (child.getType()), nullptr);
        scene.addChild (child.createCopy(), -1, nullptr);
    }
}
