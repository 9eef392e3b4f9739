/*
 * Gives each embedded effect a child of its own in the owner's scene, and settles how the embedded
 * effects start and which parameter values the compressor begins with.
 */
#include "effects/distortion/EmbeddedEffects.h"
#include "effects/time/LfoDrivenEffect.h"

void EmbeddedEffects::saveInto (InternalPlugin& inner, juce::ValueTree scene, const juce::Identifier& child)
{
    // A juce::ValueTree is a handle to shared data, so what is written through this local one
    // lands in the scene's child.
    auto tree = scene.getOrCreateChildWithName (child, nullptr);
    inner.saveToTree (tree);
}

void EmbeddedEffects::loadFrom (InternalPlugin& inner, juce::ValueTree scene, const juce::Identifier& child)
{
    auto tree = scene.getOrCreateChildWithName (child, nullptr);
    inner.loadFromTree (tree);
}

void EmbeddedEffects::startAtSettledLevels (std::initializer_list<InternalPlugin*> inner)
{
    for (auto* effect : inner)
        LfoDrivenEffect::startAtSettledLevels (*effect);
}

void EmbeddedEffects::setUpCompressor (CompressorProcessor& compressor, bool autoMakeup)
{
    compressor.loadDefaultPreset = false;
    // Values are given in the parameter's own units and normalised here, because updateValue is
    // handed the normalised form.
    const auto set = [&compressor] (CompressorProcessor::ParamIndex index, float value) {
        auto& p = compressor.param (index);
        p.updateValue (p.toNormalised (value), false, 0.0);
    };
    set (CompressorProcessor::autoReleaseIndex, 1.0f);
    set (CompressorProcessor::attackIndex, 0.25f);
    set (CompressorProcessor::softClipIndex, 1.0f);
    if (autoMakeup)
        set (CompressorProcessor::autoMakeupIndex, 1.0f);
}
