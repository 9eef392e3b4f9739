// The compressor editor's controls, actions, refresh and view settings.
#include "effects/dynamics/CompressorUI.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "ui/style/IconPaths.h"
#include "ui/style/StyleSheet.h"

namespace
{
// Builds the compressor's editor: it creates one knob per processor parameter, ties the buttons to
// processor state and shows or hides controls by the open view. A click on a view, mode, routing,
// Peak or Rms button writes its new state and runs refreshUI, which reads that state back, sets
// the controls and ends in resized. Changes announced by the processor or its threshold parameter
// reach the same refresh through changeListenerCallback. The two keys keep the view toggles in the
// processor's settings tree, so they survive the editor being closed and opened again.
const juce::Identifier viewInKey ("viewInOpts"), viewRespKey ("viewRespOpts");

MidiParam* paramAt (CompressorProcessor* p, int index) { return p->getControlParameter (index); }

/** A view button's image: the icon stroked 1 px in a colour, with a fill. */
std::unique_ptr<juce::Drawable> iconImage (const juce::Path& icon, juce::Colour stroke, juce::Colour fill)
{
    // Stroke and fill belong to the same path, so a transparent fill leaves just the outline.
    auto d = std::make_unique<juce::DrawablePath>();
    d->setPath (icon);
    d->setStrokeFill (stroke);
    d->setStrokeThickness (1.0f);
    d->setFill (fill);
    return d;
}

void makeSquare (juce::Component& c) { c.getProperties().set ("square", true); }
}   // namespace

// The initialiser list already dereferences the processor, so it must not be null. In the body,
// knobs, buttons and curve graph are created before refreshUI sets their states, and setSize comes
// last because it runs resized, whose layouts dereference curveGraph.
CompressorUI::CompressorUI (CompressorProcessor* processorToEdit)
    : processor (processorToEdit),
      historyGraph (processorToEdit),
      inMeter (&processorToEdit->inNode, "In"),
      outMeter (&processorToEdit->outNode, "Out"),
      autoReleaseButton (paramAt (processorToEdit, CompressorProcessor::autoReleaseIndex)),
      eqButton (paramAt (processorToEdit, CompressorProcessor::enableEqIndex)),
      autoMakeupButton (paramAt (processorToEdit, CompressorProcessor::autoMakeupIndex)),
      eqGraph (&processorToEdit->detectorEQ),
      bandControls (&processorToEdit->detectorEQ)
{
    getProperties().set ("miniview", true);
    configureViewButtons();
    // With nothing stored both toggles are off, which is the history-only view. Restoring without
    // notification keeps the click handlers, and the refresh inside them, from running while the
    // knobs don't exist yet.
    responseButton.setToggleState ((bool) processor->settingsTree.getProperty (viewRespKey, false), juce::dontSendNotification);
    inputButton.setToggleState ((bool) processor->settingsTree.getProperty (viewInKey, false), juce::dontSendNotification);

    // Knobs are added in parameter order, so a knob's position in the array equals its parameter
    // index. Lookups such as knobs[CompressorProcessor::ratioIndex] depend on this; skipping or
    // reordering a parameter here would shift the ones after it. An index outside the array yields
    // null, which is why many uses test the pointer.
    for (int i = 0; i < processor->getNumParams(); ++i)
    {
        auto* knob = knobs.add (new TW_Slider (processor->getControlParameter (i)));
        knob->style = 7;
        addAndMakeVisible (knob);
    }

    configureModeAndRouting();
    if (auto* link = knobs[CompressorProcessor::stereoLinkIndex])
        link->setVisible (! processor->useMidSideMode.load());

    addAndMakeVisible (inMeter);
    inMeter.addSliderParam (paramAt (processor, CompressorProcessor::preGainIndex), false);
    // Item ids start at 1 because a ComboBox reserves id 0 for no selection. The code below works
    // with item indices instead: index 0 stores 0.0 in the sidechain parameter and index 1 stores
    // 1.0.
    triggerCombo.addItem ("Main (1 & 2)", 1);
    triggerCombo.addItem ("Sidechain (3 & 4)", 2);
    triggerCombo.setSelectedItemIndex (processor->param (CompressorProcessor::sidechainIndex).getValue() != 0.0f ? 1 : 0, juce::dontSendNotification);
    triggerCombo.onChange = [this] {
        processor->param (CompressorProcessor::sidechainIndex).setValue (triggerCombo.getSelectedItemIndex() != 0 ? 1.0f : 0.0f);
    };
    addAndMakeVisible (triggerCombo);
    addAndMakeVisible (outMeter);
    outMeter.addSliderParam (paramAt (processor, CompressorProcessor::postGainIndex), false);
    addAndMakeVisible (eqGraph);
    eqGraph.onFocusChange = [] {};
    addAndMakeVisible (bandControls);

    for (int i : { CompressorProcessor::attackIndex, CompressorProcessor::releaseIndex, CompressorProcessor::mixIndex })
        if (auto* knob = knobs[i])
            knob->forceKnob = true;

    configureDetectorButtons();

    curveGraph = std::make_unique<DynamicsCurveGraph> (processor);
    addAndMakeVisible (*curveGraph);

    processor->param (CompressorProcessor::ratioIndex).valueStyle = ":1";

    addAndMakeVisible (historyGraph);
    addAndMakeVisible (auditionButton);
    auditionButton.setClickingTogglesState (true);
    auditionButton.setToggleState (processor->audition.load(), juce::dontSendNotification);
    // The button has flipped its toggle by the time onClick runs, so the handler stores the new
    // state.
    auditionButton.onClick = [this] { processor->audition = auditionButton.getToggleState(); };

    // The editor registers with two broadcasters, and changeListenerCallback tells them apart by
    // address. Each registration needs its matching removal in the destructor, because the
    // processor outlives the editor.
    processor->param (CompressorProcessor::thresholdIndex).addChangeListener (this);
    processor->addChangeListener (this);

    refreshUI();
    setSize (fullWidth, fullHeight);
}

// Saves the view while the buttons still exist, then leaves both broadcasters so that no change
// can call into an editor being taken apart. The curve graph goes next, then the knobs from last
// to first, all while the remaining members are still alive.
CompressorUI::~CompressorUI()
{
    // The null undo manager keeps a view change from becoming an undoable step.
    processor->settingsTree.setProperty (viewRespKey, responseButton.getToggleState(), nullptr);
    processor->settingsTree.setProperty (viewInKey, inputButton.getToggleState(), nullptr);
    processor->removeChangeListener (this);
    processor->param (CompressorProcessor::thresholdIndex).removeChangeListener (this);
    curveGraph.reset();
    while (! knobs.isEmpty())
        knobs.removeLast();
}

//==============================================================================
void CompressorUI::configureViewButtons()
{
    // Each button gets a dimmed image for off (alpha 0x99, or 153 of 255, is 60 %) and a
    // full-colour one for on. The three null arguments are the over, down and disabled images.
    // DrawableButton copies the drawables it is given, so the local ones may end with this method.
    const auto input = IconPaths::trayRight();
    const auto green = juce::Colours::lightgreen;
    auto inOff = iconImage (input, green.withAlpha ((juce::uint8) 0x99), juce::Colours::transparentBlack);
    auto inOn = iconImage (input, green, juce::Colours::transparentBlack);
    inputButton.setImages (inOff.get(), nullptr, nullptr, nullptr, inOn.get());
    inputButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::green.withMultipliedBrightness (0.1f));
    inputButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::green);

    const auto gear = IconPaths::gear();
    const auto blue = juce::Colours::lightblue;
    auto respOff = iconImage (gear, blue.withAlpha ((juce::uint8) 0x99), juce::Colours::black);
    auto respOn = iconImage (gear, blue, juce::Colours::darkblue);
    responseButton.setImages (respOff.get(), nullptr, nullptr, nullptr, respOn.get());
    responseButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::blue.withMultipliedBrightness (0.1f));
    responseButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::blue);

    for (auto* b : { &inputButton, &responseButton })
    {
        b->setClickingTogglesState (true);
        makeSquare (*b);
        addAndMakeVisible (b);
    }
    // The click has already flipped this toggle. Turning a view on turns the other off, so at most
    // one is open; clicking the lit button again leaves both off and brings back the history-only
    // view. With Response lit, a click on Input gives input on, response off, then one refresh.
    inputButton.onClick = [this] {
        if (inputButton.getToggleState())
            responseButton.setToggleState (false, juce::dontSendNotification);
        refreshUI();
    };
    responseButton.onClick = [this] {
        if (responseButton.getToggleState())
            inputButton.setToggleState (false, juce::dontSendNotification);
        refreshUI();
    };
}

// The mode packs two choices into 0 to 3: adding 2 means expand instead of compress, adding 1
// means up instead of down. So 0 is compress down, 1 compress up, 2 expand down and 3 expand up.
// The value is stored unchecked, and the refresh lights the matching buttons, which don't toggle
// themselves when clicked.
void CompressorUI::setMode (int mode)
{
    processor->compressorMode = mode;
    refreshUI();
}

void CompressorUI::configureModeAndRouting()
{
    const std::pair<juce::TextButton*, juce::Colour> modes[] = {
        { &compressButton, juce::Colours::green }, { &expandButton, juce::Colours::teal }, { &upButton, juce::Colours::orange }, { &downButton, juce::Colours::brown }
    };
    for (auto [button, colour] : modes)
    {
        button->setColour (juce::TextButton::buttonOnColourId, colour);
        makeSquare (*button);
        addAndMakeVisible (button);
    }
    // Each handler changes its own half of the mode and takes the other half from the buttons as
    // last refreshed. In mode 3 (expand, up) a click on Compress finds Down unlit and sets 1,
    // compress up; a click on Down then finds Compress lit and sets 0.
    compressButton.onClick = [this] { setMode (downButton.getToggleState() ? 0 : 1); };
    expandButton.onClick = [this] { setMode (downButton.getToggleState() ? 2 : 3); };
    upButton.onClick = [this] { setMode (compressButton.getToggleState() ? 1 : 3); };
    downButton.onClick = [this] { setMode (compressButton.getToggleState() ? 0 : 2); };

    // Each tooltip names the detector and the signal its button really connects.
    struct Route
    {
        juce::TextButton* button;
        const char* tip;
        // The edge where the two rows touch: the Mid row joins at its bottom, the Side row at its
        // top.
        int edge;
        // Points into the processor, so the click handler can go on using it after this table is
        // gone.
        std::atomic<int>* target;
        // The detector written to the target: 0 for Mid, 1 for Side.
        int value;
    };
    const Route routes[] = {
        { &midByMidButton, "Use Mid to compress Mid", juce::Button::ConnectedOnBottom, &processor->midCompBy, 0 },
        { &midBySideButton, "Use Side to compress Mid", juce::Button::ConnectedOnBottom, &processor->midCompBy, 1 },
        { &sideByMidButton, "Use Mid to compress Side", juce::Button::ConnectedOnTop, &processor->sideCompBy, 0 },
        { &sideBySideButton, "Use Side to compress Side", juce::Button::ConnectedOnTop, &processor->sideCompBy, 1 },
    };
    for (const auto& r : routes)
    {
        r.button->setTooltip (r.tip);
        r.button->setConnectedEdges (r.edge);
        r.button->setClickingTogglesState (true);
        // The handler outlives the local table, so it captures copies of these values rather than
        // a reference to the row.
        auto* button = r.button;
        auto* target = r.target;
        const int value = r.value;
        // Turning the lit button off leaves its row without a detector (2).
        button->onClick = [this, button, target, value] {
            *target = button->getToggleState() ? value : 2;
            // The two buttons of a row share one target, and this refresh unlights the other. With
            // midCompBy at 0, clicking S stores 1 and M goes dark; clicking S again stores 2 and
            // neither is lit.
            refreshUI();
        };
        // Added hidden; refreshUI shows the four when the input view is open in mid/side mode.
        addChildComponent (button);
    }

    stereoModeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkblue);
    makeSquare (stereoModeButton);
    stereoModeButton.getProperties().set ("alwaysOn", true);
    stereoModeButton.setClickingTogglesState (true);
    stereoModeButton.onClick = [this] {
        processor->useMidSideMode = stereoModeButton.getToggleState();
        refreshUI();
    };
    addAndMakeVisible (stereoModeButton);
}

void CompressorUI::configureDetectorButtons()
{
    eqButton.setTooltip ("Enable EQ in the detector");
    eqButton.setColour (StyleSheet::outlineColourId, juce::Colours::yellowgreen);
    eqButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (eqButton);

    autoReleaseButton.setTooltip ("Auto Release Mode\nAutomatically scale release time (avoids pumping)");
    // The value 3 is ConnectedOnLeft | ConnectedOnRight, the same edges that Peak and Rms spell
    // out below.
    autoReleaseButton.setConnectedEdges (3);
    addAndMakeVisible (autoReleaseButton);
    autoMakeupButton.setTooltip ("Auto Makeup \nAutomatically adjust output gain");
    autoMakeupButton.setConnectedEdges (3);
    addAndMakeVisible (autoMakeupButton);

    peakButton.setTooltip ("Peak Mode\nUse Peak as the trigger");
    peakButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgrey);
    peakButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkred);
    rmsButton.setTooltip ("RMS Mode\nUse RMS as the trigger");
    rmsButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgrey);
    rmsButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::lightgreen);
    for (auto* b : { &peakButton, &rmsButton })
    {
        b->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        makeSquare (*b);
        addAndMakeVisible (b);
    }
    // Peak and Rms write opposite values to one parameter and leave their own toggles alone. The
    // refresh lights one and unlights the other, so clicking the lit button changes nothing.
    peakButton.onClick = [this] {
        processor->param (CompressorProcessor::usePeakIndex).setValue (1.0f);
        refreshUI();
    };
    rmsButton.onClick = [this] {
        processor->param (CompressorProcessor::usePeakIndex).setValue (0.0f);
        refreshUI();
    };
}

//==============================================================================
void CompressorUI::refreshUI()
{
    // View, stereo mode and compressor mode are read once, so all the decisions below agree even
    // if the atomics change during the refresh.
    const bool input = inputButton.getToggleState();
    const bool response = responseButton.getToggleState();
    const bool midSide = processor->useMidSideMode.load();
    const int mode = processor->compressorMode.load();
    const auto isOff = [this] (int index) { return processor->param ((CompressorProcessor::ParamIndex) index).getValueObject()->value.load() == 0.0f; };

    // Release is disabled while auto release is on, and the output gain slider likewise while auto
    // makeup is on.
    if (auto* release = knobs[CompressorProcessor::releaseIndex])
        release->setEnabled (isOff (CompressorProcessor::autoReleaseIndex));
    if (outMeter.slider != nullptr)
        outMeter.slider->setEnabled (isOff (CompressorProcessor::autoMakeupIndex));

    for (auto* b : { &compressButton, &expandButton, &upButton, &downButton })
        b->setVisible (response);
    compressButton.setToggleState (mode < 2, juce::dontSendNotification);
    expandButton.setToggleState (mode >= 2, juce::dontSendNotification);
    // Clearing the expand bit leaves the direction: 1 and 3 both give 1, up, while 0 and 2 give 0,
    // down.
    upButton.setToggleState ((mode & ~2) == 1, juce::dontSendNotification);
    downButton.setToggleState ((mode & ~2) != 1, juce::dontSendNotification);

    triggerCombo.setVisible (input);
    stereoModeButton.setVisible (input);
    stereoModeButton.setToggleState (midSide, juce::dontSendNotification);

    for (auto* b : { &midByMidButton, &midBySideButton, &sideByMidButton, &sideBySideButton })
        b->setVisible (midSide && input);
    // A target of 2 matches neither button, so its row shows no detector.
    midByMidButton.setToggleState (processor->midCompBy.load() == 0, juce::dontSendNotification);
    midBySideButton.setToggleState (processor->midCompBy.load() == 1, juce::dontSendNotification);
    sideByMidButton.setToggleState (processor->sideCompBy.load() == 0, juce::dontSendNotification);
    sideBySideButton.setToggleState (processor->sideCompBy.load() == 1, juce::dontSendNotification);
    // The link knob and the upper routing row occupy the same place in the input view, so they
    // must never show together.
    if (auto* link = knobs[CompressorProcessor::stereoLinkIndex])
        link->setVisible (input && ! midSide);

    // The escaped bytes are UTF-8 for a bullet, so the text has to go through fromUTF8 rather than
    // the plain char constructor.
    const juce::String stereoText = midSide ? juce::String::fromUTF8 ("Mid \xe2\x80\xa2 Side") : juce::String::fromUTF8 ("Left \xe2\x80\xa2 Right");
    if (stereoModeButton.getButtonText() != stereoText)
        stereoModeButton.setButtonText (stereoText);

    historyGraph.setVisible (true);
    // The casts give the list one element type, since the controls share just a base class.
    for (juce::Component* c : { (juce::Component*) &eqGraph, (juce::Component*) &bandControls, (juce::Component*) &eqButton })
        c->setVisible (input);
    if (curveGraph != nullptr)
        curveGraph->setVisible (response);

    const bool peak = processor->param (CompressorProcessor::usePeakIndex).getValue() != 0.0f;
    rmsButton.setToggleState (! peak, juce::dontSendNotification);
    peakButton.setToggleState (peak, juce::dontSendNotification);

    auditionButton.setVisible (input);
    for (juce::Component* c : { (juce::Component*) &peakButton, (juce::Component*) &rmsButton, (juce::Component*) knobs[CompressorProcessor::kneeIndex],
                                (juce::Component*) knobs[CompressorProcessor::lookaheadIndex] })
        if (c != nullptr)
            c->setVisible (response);

    // Called directly because the size hasn't changed, so JUCE wouldn't call it. It must follow
    // the visibility changes above: the compact layout shows the curve even when the response view
    // is closed. The repaint then redraws headers that depend on what is visible.
    resized();
    repaint();
}

// A threshold change flags the history for a full redraw before the refresh; a change from the
// processor itself just refreshes.
void CompressorUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor->param (CompressorProcessor::thresholdIndex))
        historyGraph.needsFullRedraw = true;
    refreshUI();
}
