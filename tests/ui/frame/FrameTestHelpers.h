#pragma once

#include "framework/GainProcessor.h"
#include "ui/frame/AP_Editor.h"
#include "ui/style/StyleSheet.h"
#include "../style/ControlTestHelpers.h"
#include "../../TestHelpers.h"

#include <gtest/gtest.h>

namespace frame_testing
{
/** An internal effect whose preset loads are only recorded. */
class RecordingPlugin : public GainProcessor
{
public:
    void loadPreset (const juce::String& name, bool force) override { loads.add (name + (force ? "!" : "")); }
    juce::String getCurrentPresetName() override { return currentPreset; }

    juce::StringArray loads;
    juce::String currentPreset;
};

/** A plain native editor of a given size. */
inline juce::Component* nativeEditor (int w, int h, bool miniview = false)
{
    auto* c = new juce::Component ("native");
    c->setSize (w, h);
    if (miniview)
        c->getProperties().set ("miniview", true);
    return c;
}

/** Sets a parameter's effective value as the audio thread would. */
inline void setEffective (MidiParam& p, float value)
{
    p.updateValue (value, false, 0.0);   // the built-in switches run 0..1
    p.getValueObject()->value = value;
}

/** A fixture with the look and feel in place and an effect whose editor settings start empty. */
class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StyleSheet::installIfMissing();
        settings().removeAllProperties (nullptr);
        setEffective (plugin.enabledParam, 1.0f);
        setEffective (plugin.liveParam, 0.0f);
    }

    juce::ValueTree settings()
    {
        const juce::ScopedLock sl (plugin.sharedData->settingsLock);
        return plugin.sharedData->getSettingsFor (plugin.getName());
    }

    RecordingPlugin plugin;
};
}   // namespace frame_testing
