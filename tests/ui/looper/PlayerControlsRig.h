#pragma once

#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "engine/SamplePlayerEffectsHost.h"
#include "../../ProductHarness.h"
#include "../style/ControlTestHelpers.h"

#include <gtest/gtest.h>

namespace player_controls_testing
{
using testing_helpers::ProductHarness;

constexpr int bar = 96000;             // 120 bpm, 4/4, 48 kHz
constexpr int longClip = 61 * 48000;   // a clip just over a minute

/** The whole product at 120 bpm, 4/4 and 48 kHz, with its first loop player at hand. */
struct PlayerControls
{
    ProductHarness h;
    VarnockProcessor& looper = dynamic_cast<VarnockProcessor&> (h.get());

    PlayerControls() { h.processBlocks (2); }

    SamplePlayer& player (int i = 0) { return *looper.players[i]; }
    SamplePlayerEffectsHost& chain (int i = 0) { return dynamic_cast<SamplePlayerEffectsHost&> (*player (i).getEffectsHost()); }

    /** Gives the player a clip of `length` samples of a quiet tone, without a file. */
    void loadClip (int length, int i = 0)
    {
        auto& clip = *player (i).clip;
        const juce::ScopedLock sl (clip.lock);
        clip.resizeAudio (length);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < length; ++s)
                clip.buffer.setSample (c, s, 0.25f * std::sin (0.01f * (float) s));
        clip.cacheResolution = 0.0f;
    }

    /** Starts the player from `position` and lets a few blocks run. */
    void playFrom (int position, int i = 0)
    {
        player (i).play (position);
        h.processBlocks (4);
    }
};

/** A component shown on the display (Xvfb under ctest), so that it paints and builds paths. */
template <typename Component>
struct OnScreen
{
    template <typename... Args>
    explicit OnScreen (int w, int h, Args&&... args) : c (std::forward<Args> (args)...)
    {
        c.setBounds (40, 40, w, h);
        c.addToDesktop (0);
        c.setVisible (true);
    }
    ~OnScreen() { c.removeFromDesktop(); }
    Component* operator->() { return &c; }
    Component c;
};

using control_testing::mouseEvent;

/** A press, optional drag and release at points of a component, as the mouse would give them. */
template <typename C>
void press (C& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDown (mouseEvent (c, at, at, mods));
}

template <typename C>
void release (C& c, juce::Point<float> at, juce::Point<float> down)
{
    c.mouseUp (mouseEvent (c, at, down, juce::ModifierKeys::leftButtonModifier, at != down));
}

template <typename C>
void dragTo (C& c, juce::Point<float> at, juce::Point<float> down)
{
    c.mouseDrag (mouseEvent (c, at, down, juce::ModifierKeys::leftButtonModifier, true));
}

/** Every pixel of an image is transparent. */
inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
}   // namespace player_controls_testing
