#pragma once

#include "effectshost/EffectsHost.h"
#include "effectshost/PluginReferencer.h"
#include "framework/GainProcessor.h"
#include "ui/frame/AP_Editor.h"
#include "ui/style/StyleSheet.h"
#include "../style/ControlTestHelpers.h"
#include "../../TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace frame_testing
{
/** An internal effect whose preset loads are only recorded. */
class RecordingPlugin : public GainProcessor
{
public:
    // Like every subclass: the workers call the overrides below, so they stop first.
    ~RecordingPlugin() override { stopBackgroundWork(); }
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

/** A custom control of a fixed size that has a tooltip of its own. */
class NamedControl : public juce::Component,
                     public juce::TooltipClient
{
public:
    NamedControl (const juce::String& name, int width)
    {
        setName (name);
        setSize (width, 100);
    }
    juce::String getTooltip() override { return "tip of " + getName(); }
};

/** A chain that names its controls, makes them on demand and takes the focus as a loop player's
    chain does. */
class NamedControlsChain : public EffectsHost
{
public:
    explicit NamedControlsChain (juce::StringArray controlNames = { "Mixing", "Transport", "Tempo & Key", "Cues",
                                                                    "Loop Roll", "Effects Rack", "Automation", "ADSR" })
        : names (std::move (controlNames))
    {
    }

    juce::StringArray getListOfControls() override { return names; }
    juce::Component* createCustomControl (int index) override
    {
        if (! juce::isPositiveAndBelow (index, names.size()))
            return nullptr;
        ++created;
        return new NamedControl (names[index], controlWidth);
    }
    void focus() override
    {
        ++focusCalls;
        sharedData->focusedEffectsHost = this;
    }

    juce::StringArray names;
    int controlWidth = 100;
    int created = 0;
    int focusCalls = 0;
};

/** The gain effect's description in the process's known plug-in list. */
inline juce::PluginDescription gainDescription()
{
    juce::SharedResourcePointer<MySharedData> shared;
    for (const auto& d : shared->knownPluginList.getTypes())
        if (d.uniqueId == GainProcessor::gainType && d.category == "Native")
            return d;
    ADD_FAILURE() << "no gain effect in the list";
    return {};
}

/** Loads the gain effect into a slot of a chain and waits for the message thread to make it. */
inline juce::AudioPluginInstance* loadGain (EffectsHost& chain, int slot)
{
    chain.getPluginRef (slot)->loadPlugin (gainDescription(), false);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return chain.getPlugin (slot) != nullptr; }));
    return chain.getPlugin (slot);
}

/** A press at `down` seen at `position`, marked as dragged once the two differ. */
inline juce::MouseEvent movedEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> down)
{
    return control_testing::mouseEvent (c, position, down, juce::ModifierKeys::leftButtonModifier, position != down);
}

/** A top-level holder on the Xvfb display; mouse events go through its peer as real ones do,
    so listeners, drag state and focus behave as they do for a user. */
class OnDesktop
{
public:
    OnDesktop (juce::Component& content, juce::Rectangle<int> bounds)
    {
        holder.setBounds (bounds);
        holder.addAndMakeVisible (content);
        holder.addToDesktop (0);
        holder.setVisible (true);
    }
    ~OnDesktop()
    {
        if (buttonDown)
            release (holder, { 0, 0 });
        holder.removeFromDesktop();
    }

    void press (juce::Component& c, juce::Point<int> local) { send (c, local, true); }
    void move (juce::Component& c, juce::Point<int> local) { send (c, local, buttonDown); }
    void release (juce::Component& c, juce::Point<int> local)
    {
        buttonDown = false;
        send (c, local, false);
    }

    juce::Component holder;

private:
    void send (juce::Component& c, juce::Point<int> local, bool down)
    {
        buttonDown = down;
        time += 600;   // never a double click
        const auto position = holder.getLocalPoint (&c, local).toFloat();
        if (auto* peer = holder.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                    down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, 0.0f, time);
    }

    bool buttonDown = false;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** Deletes every component listed, for windows a test opened. */
template <typename Window>
void deleteAll (juce::Array<Window*>& windows)
{
    while (! windows.isEmpty())
        delete windows.getLast();
}
}   // namespace frame_testing
