/*
 * Turns mouse movement and typed text into parameter values from 0 to 1, and mirrors the
 * parameter's name, armed state and enablement in the label, glow and alpha. setMidiParam moves
 * the change listener and the repaint link from one parameter to the next. An ordinary press opens
 * a gesture, mouseDrag feeds updateValue and mouseUp closes it; menu, editor, learn and switch
 * clicks return before a gesture is opened. Cached drawing layers are only marked dirty here.
 */
#include "ui/style/TW_Slider.h"
#include "framework/MySharedData.h"
#include "parameters/ParameterReferencer.h"
#include "ui/style/KeyChanged.h"

#include <cmath>

TW_Slider::TW_Slider (MidiParam* parameter) : label (this, "name")
{
    learnGlow.setGlowProperties (0.0f, juce::Colours::lightblue);
    if (parameter != nullptr)
    {
        setName (parameter->getName (10));
        label.setName (parameter->getName (10));
    }
    setOpaque (false);
    setComponentEffect (nullptr);
    setWantsKeyboardFocus (false);
    setFocusContainerType (FocusContainerType::none);
    setRepaintsOnMouseActivity (true);

    label.setVisible (true);
    addAndMakeVisible (label);
    label.setJustificationType (juce::Justification::centred);
    label.addListener (this);

    setMidiParam (parameter);
    refreshUI();
}

TW_Slider::~TW_Slider()
{
    endOpenGesture();
    if (auto* p = getParam())
        p->removeChangeListener (this);
    label.removeListener (this);
}

void TW_Slider::endOpenGesture()
{
    // A control destroyed or rebound mid-drag must not leave the host's gesture open.
    if (gestureOpen)
        if (auto* p = getParam())
            p->endGesture();
    // Cleared even when the parameter has gone, so calling this again does nothing.
    gestureOpen = false;
}

void TW_Slider::setMidiParam (MidiParam* newParam, bool)
{
    if (newParam != getParam())
    {
        // The gesture and the listener belong to the old parameter, so both are dealt with while
        // getParam still returns it.
        endOpenGesture();
        if (auto* old = getParam())
            old->removeChangeListener (this);

        param = newParam;
        paramAttachment.reset();
        if (newParam != nullptr)
        {
            paramAttachment = std::make_unique<ParameterChangeLink> (*newParam, [this] { repaint(); });
            newParam->addChangeListener (this);
            if (auto* vo = newParam->getValueObject())
            {
                newParam->setParam (vo);
                refreshUI();
                setEnabled (vo->isEnabledOn());
            }
        }
        else if (getName().isNotEmpty())
        {
            setName ({});
            refreshLabel();
        }
        refreshUI();
    }

    // Also runs when the parameter is the same as before, so a changed name is picked up.
    if (auto* p = getParam(); p != nullptr && p->getName (10) != getName())
    {
        setName (p->getName (10));
        refreshLabel();
    }
    refreshLabel();
}

// True only for whole numbers from 0 to 1; a continuous 0 to 1 range or an integer range of 0 to 2
// is still dragged.
bool TW_Slider::isSwitch() const
{
    auto* p = getParam();
    if (p == nullptr)
        return false;
    const auto& vo = *p->getValueObject();
    const auto& range = vo.getActiveProps().currentRange;
    return range.start == 0.0f && range.end == 1.0f && vo.integersOnly.load();
}

void TW_Slider::refreshUI()
{
    auto* p = getParam();
    if (p == nullptr)
        return;

    if (p->armed.load())
    {
        learnGlow.setGlowProperties (3.0f, p->getNumMessages() > 0 ? juce::Colours::orange : juce::Colours::green);
        setComponentEffect (&learnGlow);
    }
    else
    {
        learnGlow.setGlowProperties (0.0f, juce::Colours::blue);
        setComponentEffect (nullptr);
    }

    if (linkTarget != nullptr)
    {
        if (p->getName (10) != getName())
        {
            setName (p->getName (10));
            refreshLabel();
        }
        refreshLabel();
    }

    // Left alone during a press: mouseDown may have enabled a disabled control, and mouseUp sets
    // the state from the parameter again.
    if (! isMouseButtonDown())
        setEnabled (p->isEnabled());
    repaint();
}

void TW_Slider::refreshLabel()
{
    auto* p = getParam();
    // The slider's own name wins; the parameter's name only fills in for an empty one.
    const auto text = getName().isNotEmpty() ? getName() : (p != nullptr ? p->getName (10) : juce::String());
    label.setName (text);
    label.refreshSliderLink (this);
    // While the timer runs the label is showing the value set in mouseEnter, which the name must
    // not overwrite.
    if (! label.isTimerRunning())
        label.setText (text, juce::dontSendNotification);
    label.setVisible (showLabel);
    copyAllExplicitColoursTo (label);
}

void TW_Slider::toggleInverted()
{
    if (auto* p = getParam())
        p->inverted = ! p->inverted.load();
    repaint();
}

void TW_Slider::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);
    label.setVisible (shouldBeVisible && showLabel);
}

void TW_Slider::enablementChanged()
{
    // JUCE stores alpha in 255 steps, so 128/255 reads back exactly and the comparison below
    // works; 0.5 would never match.
    const auto alpha = isEnabled() ? 1.0f : 128.0f / 255.0f;
    if (getAlpha() != alpha)
        setAlpha (alpha);
}

void TW_Slider::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}

void TW_Slider::pollModulation (double nowSeconds)
{
    // The 1 ms allowance accepts a display tick that comes slightly early; without it the poll
    // would slip to the next tick.
    if (nowSeconds - lastModulationPoll < 1.0 / modulationPollsPerSecond - 0.001)
        return;
    lastModulationPoll = nowSeconds;
    // The drawing shows the modulation through the offset, its colour and the recording tint
    // alone, whatever the depths.
    auto* p = getParam();
    auto* vo = p != nullptr ? p->getValueObject() : nullptr;
    if (vo != nullptr
        && keyChanged (shownModulation, { vo->modOffset.load(), vo->modColour.load().getARGB(), vo->modSuspended.load() }))
        repaint();
}

void TW_Slider::lookAndFeelChanged()
{
    copyAllExplicitColoursTo (label);
    // The layers were drawn with the old look, so each must be drawn again.
    for (auto& layer : layers)
        layer.dirty = true;
    repaint();
}

void TW_Slider::moved()
{
    // Colours depend on the place on the screen, so a move alone is enough to refresh them.
    colourChanged();
    repaint();
}

bool TW_Slider::hasKnobShape() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Roughly square and at least 36 px high: 60 by 60 is a knob, 100 by 40 is too wide and 30 by
    // 30 too low. forceKnob skips the test.
    return forceKnob || (w / h > 0.5f && w / h < 2.0f && h >= 36.0f);
}

void TW_Slider::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (w == 0 || h == 0)
        return;
    if (style != 7)
        label.setBounds (0, 0, w, 15);
    else
    {
        for (auto& layer : layers)
            layer.dirty = true;
        if (hasKnobShape())
            label.setBounds (0, (int) (0.97 * juce::jmin (w - 8, h - 17) + 2), w, 20);
        else
            label.setBounds (0, 0, w, h);
        if (label.getJustificationType() != juce::Justification::centred)
            label.setJustificationType (juce::Justification::centred);
    }
    colourChanged();
}

void TW_Slider::focusLost (FocusChangeType)
{
    endOpenGesture();
}

//==============================================================================
void TW_Slider::mouseEnter (const juce::MouseEvent& e)
{
    ColorShiftingComponent::mouseEnter (e);
    label.setText (label.getCurrentValueString(), juce::dontSendNotification);
    // The running timer also makes refreshLabel leave the value text in place.
    label.startTimer (500);
}

void TW_Slider::mouseDown (const juce::MouseEvent& e)
{
    // A press wakes a disabled control for as long as the button is held.
    if (! isEnabled())
        setEnabled (true);
    auto* p = getParam();
    if (p == nullptr || ! isEnabled())
        return;

    sharedData->lastTouchedParam = p;

    // Opens the label's editor on the plain value, not the 0 to 1 one; what is typed comes back
    // through editorHidden.
    if (e.mods.isCommandDown() && label.isVisible())
    {
        label.setText (juce::String ((double) p->getValueObject()->value.load()), juce::dontSendNotification);
        label.showEditor();
        return;
    }
    if (e.mods.isPopupMenu())
    {
        showMenu();
        return;
    }
    // While armed, a click goes to MIDI mapping and leaves the value as it is.
    if (p->armed.load())
    {
        p->mapNextMidi();
        return;
    }
    // A switch flips on the press and opens no gesture; mouseDrag ignores it.
    if (isSwitch())
    {
        p->updateValue (p->getValue() <= 0.0f ? 1.0f : 0.0f, true, 0.0);
        return;
    }

    p->startGesture();
    gestureOpen = true;
    // The base for knob drags, which are relative, and for fine adjustment.
    dragStartValue = p->getValue();
    updateValue (e);
}

void TW_Slider::mouseDrag (const juce::MouseEvent& e)
{
    if (getParam() == nullptr || ! isEnabled() || isSwitch())
        return;
    updateValue (e);
}

void TW_Slider::updateValue (const juce::MouseEvent& e)
{
    auto* p = getParam();
    if (p == nullptr)
        return;

    // Style 1 and long shapes are absolute: the value jumps to the pointer, so x = 50 on a 200 px
    // wide slider gives 0.25, and on a vertical one the top is 1.
    const auto w = (float) getWidth(), h = (float) getHeight();
    float r;
    if (style == 1)
        r = (h - e.position.y) / h;
    else if (w >= 2.0f * h && ! forceKnob)
        r = (float) e.getPosition().x / w;
    else if (h >= 2.0f * w && ! forceKnob)
        r = (h - e.position.y) / h;
    else
    {
        const auto offset = e.position - e.mouseDownPosition;
        const auto dx = std::nearbyint (offset.x), dy = std::nearbyint (offset.y);
        // Right and up both raise the value, and 300 px cover the whole range: 30 px right and 30
        // px up add 0.2.
        r = dragStartValue + (dx - dy) / 300.0f;
    }
    r = juce::jlimit (0.0f, 1.0f, r);

    // A held modifier key cuts the change to a tenth: from 0.5, a target of 0.8 gives 0.53.
    // Clamping came first, so the result stays between the start and a valid target.
    if (e.mods.isAnyModifierKeyDown() || juce::ModifierKeys::getCurrentModifiersRealtime().isAnyModifierKeyDown())
        r = dragStartValue + (r - dragStartValue) / 10.0f;

    p->updateValue (r, true, 0.0);
    setMouseCursor (juce::MouseCursor::NoCursor);
    repaint();
}

void TW_Slider::mouseUp (const juce::MouseEvent& e)
{
    auto* p = getParam();
    if (p == nullptr)
        return;

    // Only a press that set the value offers the names; a menu click already opened its menu.
    if (gestureOpen && ! e.mouseWasDraggedSinceMouseDown() && p->valueNames.size() > 0)
        showValueNames();

    endOpenGesture();
    p->endGesture();
    setEnabled (p->isEnabled());

    // The pointer was hidden during the drag, so it is put back where the press began before it
    // shows again.
    if (e.mouseWasDraggedSinceMouseDown())
        juce::MouseInputSource (e.source).setScreenPosition (localPointToGlobal (e.mouseDownPosition).roundToInt().toFloat());
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void TW_Slider::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* p = getParam();
    if (p == nullptr || ! isEnabled())
        return;

    // JUCE calls this after the second click's mouseUp, which has closed the press's gesture, so
    // the reset needs its own.
    p->startGesture();
    p->updateValue (p->getResetValue(), true, 0.0);
    p->endGesture();
    repaint();
}

void TW_Slider::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    auto* p = getParam();
    if (p == nullptr)
        return;
    const auto text = editor.getText();
    // Text with any other character, such as "4:1" or "3 dB", is dropped and the value stays.
    if (! text.containsOnly ("0123456789.-"))
        return;
    auto v = text.getDoubleValue();
    // A ratio is typed as its first number and stored as a slope: 4 becomes 1 - 1/4 = 0.75.
    if (p->valueStyle == ":1")
        v = 1.0 - 1.0 / v;
    p->updateValue (p->convertTo0to1 ((float) v), true, 0.0);
}
