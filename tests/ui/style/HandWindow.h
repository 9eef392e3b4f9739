#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

/** A window whose minimised state is what the test sets and whose display refreshes arrive
    when the test sends them: no window system or window manager takes part. */
struct HandWindow : juce::Component
{
    struct Peer : juce::ComponentPeer
    {
        Peer (HandWindow& owner, int styleWanted) : juce::ComponentPeer (owner, styleWanted), window (owner) {}
        ~Peer() override { window.peer = nullptr; }
        void refreshDisplay() { vBlankListeners.call ([] (VBlankListener& l) { l.onVBlank(); }); }
        /** How many take the display's refreshes. */
        int refreshListeners() const { return vBlankListeners.size(); }
        bool minimised = false;
        /** Every area asked to be repainted, in the window's coordinates. */
        std::vector<juce::Rectangle<int>> repainted;

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>&, bool) override {}
        juce::Rectangle<int> getBounds() const override { return component.getBounds(); }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p; }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p; }
        void setMinimised (bool m) override { minimised = m; }
        bool isMinimised() const override { return minimised; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int>, bool) const override { return false; }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void repaint (const juce::Rectangle<int>& area) override { repainted.push_back (area); }
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }

    private:
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
        HandWindow& window;
    };

    /** Puts the view on the window at 10, 10, 50 x 50, and the window, 200 x 100, on the
        desktop, shown. */
    void show (juce::Component& view)
    {
        setBounds (0, 0, 200, 100);
        addAndMakeVisible (view);
        view.setBounds (10, 10, 50, 50);
        addToDesktop (0);
        setVisible (true);
    }

    juce::ComponentPeer* createNewPeer (int styleWanted, void*) override { return peer = new Peer (*this, styleWanted); }
    Peer* peer = nullptr;
};
