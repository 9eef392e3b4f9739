// Curvette's editor: construction, refresh, layout and its own drawing.
#include "effects/dynamics/CurvetteUI.h"
#include "effects/dynamics/CurvetteAP.h"
#include "effects/dynamics/DynamicsPainting.h"
#include "ui/style/IconPaths.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** The loudspeaker outlined 1.5 units wide in a colour, with a fill. */
std::unique_ptr<juce::Drawable> speakerImage (juce::Colour stroke, juce::Colour fill)
{
    auto d = std::make_unique<juce::DrawablePath>();
    d->setPath (IconPaths::speaker());
    d->setStrokeFill (stroke);
    d->setStrokeThickness (1.5f);
    d->setFill (fill);
    return d;
}

MidiParam* paramOf (CurvetteAP* p, CurvetteAP::ParamIndex index) { return &p->param (index); }
}   // namespace

// The controls are built on the addresses of the effect's own parameters, nodes and limiter, so
// the effect has to outlive its editor.
CurvetteUI::CurvetteUI (CurvetteAP* processorToEdit)
    : processor (processorToEdit),
      mixKnob (paramOf (processorToEdit, CurvetteAP::mixIndex)),
      curveGraph (processorToEdit),
      historyGraph (processorToEdit),
      inMeter (&processorToEdit->inNode, "In"),
      outMeter (&processorToEdit->outNode, "Out"),
      autoReleaseButton (paramOf (processorToEdit, CurvetteAP::autoReleaseIndex)),
      autoMakeupButton (paramOf (processorToEdit, CurvetteAP::autoMakeupIndex)),
      limiterControl (&processorToEdit->limiter),
      controls (processorToEdit),
      morph (processorToEdit),
      band (processorToEdit)
{
    getProperties().set ("miniview", true);
    addAndMakeVisible (band);
    addAndMakeVisible (mixKnob);
    mixKnob.forceKnob = true;

    addAndMakeVisible (inMeter);
    inMeter.addSliderParam (paramOf (processor, CurvetteAP::preGainIndex), false);
    addAndMakeVisible (outMeter);
    outMeter.addSliderParam (paramOf (processor, CurvetteAP::postGainIndex), false);

    addAndMakeVisible (limiterControl);
    // Called by hand once, with the limiter as the source, rather than waiting for its first
    // change message.
    limiterControl.changeListenerCallback (&processor->limiter);

    const int bothEdges = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight;
    addAndMakeVisible (autoReleaseButton);
    autoReleaseButton.setConnectedEdges (bothEdges);
    autoReleaseButton.setTooltip ("Auto Release Mode\nAutomatically scale release time (avoids pumping)");
    addAndMakeVisible (autoMakeupButton);
    autoMakeupButton.setConnectedEdges (bothEdges);
    autoMakeupButton.setTooltip ("Auto Makeup \nAutomatically adjust output gain");

    // These two drawables live only until the constructor ends, which is enough because the button
    // makes its own copies of its images.
    const auto off = speakerImage (juce::Colours::grey, juce::Colours::transparentBlack);
    const auto on = speakerImage (juce::Colours::gold, juce::Colours::goldenrod);
    auditionButton.setImages (off.get(), nullptr, nullptr, nullptr, on.get());
    auditionButton.setToggleState (processor->bandOnly.load(), juce::dontSendNotification);
    auditionButton.getProperties().set ("square", true);
    auditionButton.setClickingTogglesState (true);
    auditionButton.setTooltip ("Mute unselected audio");
    auditionButton.onClick = [this] { processor->bandOnly = auditionButton.getToggleState(); };
    addAndMakeVisible (auditionButton);

    addAndMakeVisible (curveGraph);
    addAndMakeVisible (historyGraph);
    addAndMakeVisible (controls);
    addAndMakeVisible (morph);

    // Registered before the first refresh on purpose: that refresh may switch the panel to bank A,
    // and the curve graph learns of it only through the panel's change message, which is not sent
    // when nobody listens.
    processor->addChangeListener (this);
    morph.addChangeListener (this);
    refreshUI();

    // The panels sit either side of x = 350 with a gap of 8, their bottoms at 446; "Morph", at 120
    // x 75, lands at (226, 371). This is done here and not in resized, so a panel the user has
    // dragged stays put when the layout runs again.
    morph.setTopLeftPosition (346 - morph.getWidth(), 446 - morph.getHeight());
    controls.setTopLeftPosition (354, 446 - controls.getHeight());
    // Last, so that the first real layout finds everything in place. The layout asked for by
    // refreshUI above ran at size zero and returned early.
    setSize (fullWidth, fullHeight);
}

CurvetteUI::~CurvetteUI()
{
    // The effect lives on after the editor, and would otherwise call a listener that no longer
    // exists.
    processor->removeChangeListener (this);
    morph.removeChangeListener (this);
}

void CurvetteUI::refreshUI()
{
    // A manual control is enabled only while its automatic mode is off: "Release" against auto
    // release, and the output meter's slider, if it has one, against auto makeup.
    controls.releaseKnob.setEnabled (processor->param (CurvetteAP::autoReleaseIndex).getValueObject()->value.load() == 0.0f);
    if (outMeter.slider != nullptr)
        outMeter.slider->setEnabled (processor->param (CurvetteAP::autoMakeupIndex).getValueObject()->value.load() == 0.0f);
    historyGraph.setVisible (true);
    curveGraph.setVisible (true);
    auditionButton.setToggleState (processor->bandOnly.load(), juce::dontSendNotification);
    autoReleaseButton.setVisible (true);

    // If morphing is off while "B" is chosen, switching "A" on with a synchronous notification
    // acts as a click: it runs pickBank, which turns "B" off, tells the effect and sends the
    // message that moves the curve graph to bank A.
    const bool morphing = processor->isMorphEnabled();
    morph.showMorphEnabled (morphing);
    // Without morphing the effect plays the chosen bank alone; the editor keeps to bank A.
    if (! morphing && ! morph.bankAButton.getToggleState())
        morph.bankAButton.setToggleState (true, juce::sendNotificationSync);

    // Called directly because the size has not changed, so nothing else would trigger a layout.
    resized();
    repaint();
}

void CurvetteUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == processor)
        refreshUI();
    else if (source == &morph)
        curveGraph.setBank (morph.getSelectedBank());
}

//==============================================================================
void CurvetteUI::resized()
{
    // Below 150 x 100 the children keep their last bounds. The full layout needs a width of 700
    // and a height of 400; anything between gets the compact one.
    const int W = getWidth(), H = getHeight();
    if (W < 150 || H < 100)
        return;
    if (W >= fullWidth && H >= 400)
        layOutFull (W, H);
    else
        layOutCompact (W, H);
}

void CurvetteUI::layOutFull (int W, int H)
{
    const int s = W - 60;
    band.setBounds (0, 0, W - 64, 30);
    // The strip comes forward and the history goes to the back, which also undoes the stacking
    // left by the compact layout.
    band.toFront (false);
    auditionButton.setBounds (W - 40, 5, 20, 20);
    historyGraph.setBounds (0, 38, W - 64, H - 34);
    historyGraph.toBack();
    // From here the right column is stacked, each item placed from the bottom of the one above, so
    // the order of these calls matters. At 700 x 450 the meters span y 42 to 247, the switches 251
    // to 266, the mix knob 270 to 320, and the limiter takes the rest from 324.
    inMeter.setBounds (s, historyGraph.getY() + 4, 30, H / 2 - 20);
    outMeter.setBounds (W - 30, historyGraph.getY() + 4, 30, H / 2 - 20);
    autoMakeupButton.setBounds (W - 30, outMeter.getBottom() + 4, 30, 15);
    // Beside the auto-makeup switch, under the input meter: the two automatic modes side by side.
    autoReleaseButton.setBounds (s, inMeter.getBottom() + 4, 30, 15);
    mixKnob.setBounds (s, autoMakeupButton.getBottom() + 4, 60, 50);
    limiterControl.setBounds (s, mixKnob.getBottom() + 4, 60, H - (mixKnob.getBottom() + 4));

    // The curve's level axis is the history's level band: 0 dB at its top, the floor 10 units above its bottom.
    const float hy = (float) historyGraph.getY(), hh = (float) historyGraph.getHeight();
    // Height within the band follows the power 2/3 of the level's share of the floor, which gives
    // more room to levels near 0 dB: a level at one eighth of the floor lies a quarter of the way
    // down.
    const float t = historyGraph.separatorProportion * hh + 10.0f;
    const auto yOf = [&] (float dB) {
        const float c = juce::jlimit (0.0f, 1.0f, dB / historyGraph.displayFloorDb);
        return hy + t + (hh - t - 10.0f) * std::pow (c, 2.0f / 3.0f);
    };
    const float top = yOf (0.0f), bottom = yOf (historyGraph.displayFloorDb);
    // The curve covers two thirds of the history's width, 424 of 636 pixels, starting 20 pixels
    // in.
    curveGraph.setBounds (historyGraph.getX() + 20, (int) top, (int) (2.0f * (float) historyGraph.getWidth() / 3.0f), (int) (bottom - top));
}

void CurvetteUI::layOutCompact (int W, int H)
{
    // The history starts 17 pixels left of the window and is that much wider, so its left strip is
    // cut off while its right edge meets the window's.
    historyGraph.setBounds (-17, 0, W + 17, H);
    // The full layout's other controls are not hidden, only covered by the history. The curve must
    // therefore be brought forward after it, or it would be covered as well.
    historyGraph.toFront (false);
    const int t = (int) (historyGraph.separatorProportion * (float) H + 10.0f);
    curveGraph.setBounds (0, t, W, H - t);
    curveGraph.setVisible (true);
    curveGraph.toFront (false);
}

void CurvetteUI::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    // Neither the separator nor the title is drawn when the window is under 300 in either
    // direction.
    if (W < 300 || H < 300)
        return;
    refreshColors();
    g.setColour (findColour (StyleSheet::widgetColourId));
    // The line runs 4 pixels below the spectrum strip, at y = 34 in the full layout, between the
    // strip and the history that starts at 38.
    g.drawLine (0.0f, (float) band.getBottom() + 4.0f, (float) W, (float) band.getBottom() + 4.0f, 1.0f);
    if (curveGraph.isVisible())
        paintHeader2 (g, this, "Response", { (float) curveGraph.getX(), (float) curveGraph.getY() - 12.0f, (float) curveGraph.getWidth(), 12.0f });
}
