#pragma once

#include "ui/frame/DynamicControl.h"

/** A tile that offers the custom controls of one effects chain: a grid of text buttons, one per
    control the chain names; a click shows that control inside the tile, with a small cross in
    the top-right corner that goes back to the grid. Its component name always follows the
    control shown ("Control" when none is), which is what the chain's layout memory records.
    Message thread only. */
class ControlsContainer : public DynamicControl,
                          public juce::Button::Listener,
                          public juce::ChangeListener
{
public:
    /** A container for a chain (null allowed: then it has no buttons). */
    explicit ControlsContainer (EffectsHost* host);
    ~ControlsContainer() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Recolours the grid's buttons from the new palette. */
    void lookAndFeelChanged() override;
    /** The shown control's tooltip when it has one, else the tile's. */
    juce::String getTooltip() override;
    /** Delete or Backspace without a modifier on the container itself: clears a shown control;
        with none shown, a floating container deletes itself and closes its window. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    /** A change of the chain only lays the container out again. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    /** Shows a control, taking it over; null, or the control already shown, changes nothing. */
    void setControlToView (juce::Component* control);
    /** Deletes the shown control and goes back to the grid. */
    void clearUI();

    /** The shown control, or null. */
    juce::Component* getViewedControl() const noexcept { return viewedControl.get(); }
    /** The grid's buttons, one per offered control. */
    const juce::OwnedArray<juce::TextButton>& getControlButtons() const noexcept { return controlButtons; }
    juce::DrawableButton& getClearButton() noexcept { return clearButton; }

private:
    /** The grid's buttons in shades of the palette's outline colour, one hue step apart. */
    void colourControlButtons();
    void layOutGrid();
    void layOutViewedControl();
    /** Deletes this floating container and closes the window it is the content of. */
    void deleteFloating();

    juce::OwnedArray<juce::TextButton> controlButtons;
    juce::DrawableButton clearButton { "load", juce::DrawableButton::ImageOnButtonBackground };
    std::unique_ptr<juce::Component> viewedControl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsContainer)
};
