#pragma once

#include "ui/style/ParameterChangeLink.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/NameAndValueLabel.h"
#include "ui/style/ParamLinkableComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <tuple>

class MidiParam;
class MySharedData;
class ParameterValueObject;

/** The knob, bar or fader through which the user sees and moves one parameter.

    It keeps no value of its own: drags, clicks and typed entries write the parameter, and a
    parameter attachment only repaints it when the value changes elsewhere. The parameter may be
    replaced at any time and may die first; the control then goes inert. Message thread only.
*/
class TW_Slider : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public ParamLinkableComponent,
                  public juce::SettableTooltipClient,
                  public juce::Label::Listener
{
public:
    /** Binds the control to a parameter, which may be null. */
    explicit TW_Slider (MidiParam* parameter);
    ~TW_Slider() override;

    /** Binds another parameter (null unbinds); the caption follows its name. */
    void setMidiParam (MidiParam* newParam, bool unused = false);
    /** The bound parameter, or null once it is unbound or gone. */
    MidiParam* getParam() const noexcept { return param.get(); }

    /** Re-reads the learn halo, the name and the enablement from the parameter, then repaints. */
    void refreshUI();
    /** Gives the caption the control's name and renews its link to the parameter. */
    void refreshLabel();
    /** The right-click menu: administrator lines, the parameter's menu, the link list and "Parameter". */
    juce::PopupMenu buildMenu();
    /** Flips the parameter's inverted flag. */
    void toggleInverted();
    /** The drag arithmetic: sets the parameter from the pointer position. */
    void updateValue (const juce::MouseEvent& e);

    /** True for a 0..1 integer-step parameter, which a click toggles. */
    bool isSwitch() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void setVisible (bool shouldBeVisible) override;
    void lookAndFeelChanged() override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void focusLost (FocusChangeType) override;
    void resized() override;
    void moved() override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    void labelTextChanged (juce::Label*) override {}
    /** Repaints a knob whose modulation moved, which it does without its base value changing;
        asked with each display refresh, it looks at most modulationPollsPerSecond times a second. */
    void pollModulation (double nowSeconds);
    static constexpr double modulationPollsPerSecond = 30.0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** 7: rotary knob (a bar when elongated); 1: linear fader. */
    int style = 7;
    /** Keeps the knob look and the rotary drag whatever the proportions. */
    bool forceKnob = false;
    /** Whether the caption is shown. */
    bool showLabel = true;

    /** One cached knob drawing: its recoloured text, the parsed drawing and its rendered image. */
    struct KnobLayer
    {
        bool dirty = true;
        juce::String svgText;
        std::unique_ptr<juce::Drawable> drawable;
        juce::Image image { juce::Image::ARGB, 50, 50, true };
        juce::Path outline;
    };

    /** Redraws one knob layer into its image at the given area and pointer angle. */
    void paint_render_layer (int layer, juce::Rectangle<float> area, float angle, juce::Colour colour);
    /** The flat horizontal bar look. */
    void paint_bar_horizontal (juce::Graphics&);
    /** The flat vertical bar look. */
    void paint_bar_vertical (juce::Graphics&);

private:
    void endOpenGesture();
    void showMenu();
    void showValueNames();
    void paintPlate (juce::Graphics&, juce::Colour colour, juce::Rectangle<float> area);
    void paintSwitch (juce::Graphics&);
    void paintKnob (juce::Graphics&);
    void paintFader (juce::Graphics&);
    void paintBar (juce::Graphics&, float length, float thickness);
    void rebuildLayers (juce::Colour accent);
    void deriveColours (juce::Colour accent, bool hovering);
    juce::Colour accentFor (const ParameterValueObject&) const;
    float screenX() const;
    bool hasKnobShape() const;

    juce::GlowEffect learnGlow;
    std::unique_ptr<ParameterChangeLink> paramAttachment;
    juce::SharedResourcePointer<MySharedData> sharedData;
    std::array<KnobLayer, 4> layers;
    float lastAngle = 0.0f;
    float lastScreenX = 0.0f;
    juce::WeakReference<MidiParam> param;
    float dragStartValue = 0.0f;
    bool gestureOpen = false;

public:
    /** The caption: the name at rest, the value while it changes. */
    NameAndValueLabel label;

private:
    juce::Colour shadeColour, fillColour, accentColour, paintAccent;
    bool layersBuilt = false;
    /** What the drawing shows of the modulation: offset, colour and the recording tint. */
    std::tuple<float, juce::uint32, bool> shownModulation { 0.0f, juce::Colours::white.getARGB(), false };
    double lastModulationPoll = 0.0;
    // Last, so it goes first: no refresh arrives once the rest is being torn down. The display's
    // own refresh drives the poll, so a knob wakes the message thread no more than the window does.
    juce::VBlankAttachment modulationRefresh { this, [this] { pollModulation (juce::Time::getApproximateMillisecondCounter() / 1000.0); } };

    JUCE_DECLARE_WEAK_REFERENCEABLE (TW_Slider)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TW_Slider)
};

/** Carries out a choice of a slider's menu; does nothing once the slider is gone (null). */
void myMenuCallback (int result, TW_Slider* slider);
/** Sets a slider's parameter to the picked value name (1-based); 0 leaves it. */
void enumMenuCallback (int result, TW_Slider* slider);
