#pragma once

#include "effectshost/EffectsReferencer.h"
#include "ui/style/ColorShiftingComponent.h"

#include <memory>

class EffectsHost;
class TW_Button;

/** A resizable tile that shows one piece of an effects chain's interface. It reaches the chain
    through a shared handle, paints its frame with its name and the chain's name along its left
    edge, resizes with a corner grip within fixed limits, collapses to a 20-pixel strip and
    expands again on a click while it sits in a collapsing row, focuses its chain on any press
    inside it and removes itself when Delete or Backspace reaches it without a modifier.

    Message thread, except the name-only constructor, which may run on any thread. */
class DynamicControl : public ColorShiftingComponent,
                       public juce::ChangeBroadcaster,
                       public juce::TooltipClient,
                       public juce::KeyListener
{
public:
    /** A tile whose handle refers to no chain; subclasses that use it answer getEffectsHost
        themselves. Any thread: the part that touches components runs under the message-manager
        lock, or on the message thread when that lock cannot be gained. */
    explicit DynamicControl (const juce::String& name);
    /** A tile on a chain (null allowed). Message thread. */
    DynamicControl (const juce::String& name, EffectsHost* host);
    ~DynamicControl() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void resized() override;

    juce::String getTooltip() override;
    /** The chain the handle still refers to, or null. */
    virtual EffectsHost* getEffectsHost();
    /** Delete or Backspace without a modifier on the tile itself removes and deletes it; the
        key is reported unused in every case. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    virtual void loadSettings (juce::ValueTree) {}
    virtual void saveSettings (juce::ValueTree) {}
    virtual void loadScene (juce::ValueTree) {}
    virtual void saveScene (juce::ValueTree) {}

    /** Width of a collapsed tile. */
    static constexpr int collapsedWidth = 20;
    /** The farthest a release may be from its press and still count as a click. */
    static constexpr int clickTolerance = 14;

    /** The size of the last layout while expanded and not animating; an expand returns to it. */
    struct Size
    {
        int width, height;
    };
    Size expandedSize { 400, 200 };

    /** True while a collapse or expand of this tile runs. */
    bool isAnimating() { return animator.isAnimating (this); }

protected:
    /** The flat face of a strip: the palette's widget colour darkening to the right, with an
        edge outline. Refreshes the palette first. */
    void paintStripFace (juce::Graphics&);

    /** True for Delete or Backspace with none of shift, ctrl, alt or command. */
    static bool isBareDeleteKey (const juce::KeyPress& key);

    juce::ComponentBoundsConstrainer constrainer;
    EffectsReferencer::Ptr referencer;
    juce::ComponentAnimator animator;
    juce::ResizableCornerComponent resizer { this, &constrainer };
    /** A subclass's button in the top-left corner; null when it has none. */
    std::unique_ptr<TW_Button> enableButton;

private:
    void finishNameOnlySetUp();
    void setFocusAndClickFlags();
    void animateTo (juce::Rectangle<int> target);
    void drawRotated (juce::Graphics&, const juce::String& text) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicControl)
};
