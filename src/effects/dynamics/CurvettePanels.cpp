// Curvette's spectrum strip and its two floating panels.
#include "effects/dynamics/CurvetteAP.h"
#include "effects/dynamics/CurvetteUI.h"
#include "framework/globals.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** A panel brought to the front and dragged by a press on itself (not on a child). */
void startPanelDrag (juce::Component& panel, juce::ComponentDragger& dragger, const juce::MouseEvent& e)
{
    if (e.eventComponent != &panel)
        return;
    panel.toFront (true);
    dragger.startDraggingComponent (&panel, e);
}

// Moves the panel so that the grabbed spot stays under the pointer. The dragger remembers that
// spot from startPanelDrag, so a press must come first. The null constrainer puts no limit on
// where the panel can go.
void dragPanel (juce::Component& panel, juce::ComponentDragger& dragger, const juce::MouseEvent& e)
{
    if (e.eventComponent == &panel)
        dragger.dragComponent (&panel, e, nullptr);
}

/** Title strip, the wash over it and the shine, in that order. */
void paintPanel (juce::Graphics& g, ColorShiftingComponent& panel, const char* title)
{
    panel.refreshColors();
    const auto w = (float) panel.getWidth(), h = (float) panel.getHeight();
    paintHeader (g, &panel, title, { 0.0f, 0.0f, w, juce::jmin (h, 17.0f) });
    // An alpha of 191 out of 255 is about 75%, laid over the whole panel, so the title beneath
    // shows through at roughly a quarter of its strength. Drawn before the header, it would leave
    // the title at full strength.
    g.setColour (panel.findColour (StyleSheet::backgroundColourId).withAlpha ((juce::uint8) 191));
    g.fillAll();
    paintShine (g, &panel);
}

// The strip multiplies this by its width to get a pixel position, so everything below relies on
// values running from 0 to 1.
float normalisedOf (MidiParam& p) { return p.getValue(); }
}   // namespace

//==============================================================================
CurvetteUI::MorphContainer::MorphContainer (CurvetteAP* effectToShow)
    : processor (effectToShow), morphKnob (&effectToShow->param (CurvetteAP::morphIndex))
{
    // Keeps the panel above its ordinary siblings, so the toFront calls in CurvetteUI's layouts
    // cannot bury it under the strip or the graphs.
    setAlwaysOnTop (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    addAndMakeVisible (morphKnob);
    const bool bankB = (bool) processor->getPresetProperty ("bankB", false);
    for (auto* button : { &bankAButton, &bankBButton })
    {
        // Neither bank button toggles itself on a click. pickBank sets both states together, which
        // keeps exactly one of them on.
        addAndMakeVisible (*button);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
    }
    bankAButton.setToggleState (! bankB, juce::dontSendNotification);
    bankAButton.onClick = [this] { pickBank (false); };
    bankBButton.setToggleState (bankB, juce::dontSendNotification);
    bankBButton.onClick = [this] { pickBank (true); };

    addAndMakeVisible (powerButton);
    if (auto* style = StyleSheet::getDefault())
        powerButton.setImages (&style->powerIcon, nullptr, nullptr, nullptr, &style->powerOnIcon);
    powerButton.setClickingTogglesState (true);
    powerButton.setToggleState (processor->isMorphEnabled(), juce::dontSendNotification);
    // The button has already flipped when this runs, so its toggle state is the new one. The
    // effect is told first, then the panel's controls follow.
    powerButton.onClick = [this] {
        const bool on = powerButton.getToggleState();
        processor->setMorphEnabled (on);
        showMorphEnabled (on);
    };
    powerButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    powerButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    // CurvetteUI reads this size to place the panel, so it has to be set here; the position is
    // only provisional.
    setBounds (10, 10, 120, 75);
}

CurvetteUI::MorphContainer::~MorphContainer() = default;

// Both buttons are set without notification, since a click message from either would call back
// into here. The states and the effect are settled before the change message goes out, because the
// listener asks getSelectedBank for the result.
void CurvetteUI::MorphContainer::pickBank (bool bankB)
{
    bankAButton.setToggleState (! bankB, juce::dontSendNotification);
    bankBButton.setToggleState (bankB, juce::dontSendNotification);
    processor->selectBankB (bankB);
    sendChangeMessage();
}

// Reached both from the power button and from CurvetteUI's refresh, hence the silent toggle. The
// power button itself stays enabled whatever the state, or morphing could not be switched on
// again.
void CurvetteUI::MorphContainer::showMorphEnabled (bool enabled)
{
    powerButton.setToggleState (enabled, juce::dontSendNotification);
    processor->param (CurvetteAP::morphIndex).setEnabled (enabled);
    for (auto* c : std::initializer_list<juce::Component*> { &bankAButton, &bankBButton, &morphKnob })
        c->setEnabled (enabled);
}

int CurvetteUI::MorphContainer::getSelectedBank() const { return bankAButton.getToggleState() ? 0 : 1; }

void CurvetteUI::MorphContainer::mouseDown (const juce::MouseEvent& e) { startPanelDrag (*this, dragger, e); }
void CurvetteUI::MorphContainer::mouseDrag (const juce::MouseEvent& e) { dragPanel (*this, dragger, e); }
void CurvetteUI::MorphContainer::paint (juce::Graphics& g) { paintPanel (g, *this, "Morph"); }

void CurvetteUI::MorphContainer::resized()
{
    // The knob is placed before the bank buttons because they are positioned from its edges. At
    // 120 x 75 the knob spans x 35 to 85, "A" starts at 6 and "B" at 89.
    const int W = getWidth(), H = getHeight();
    powerButton.setBounds (2, 2, 18, 18);
    morphKnob.setBounds (W / 2 - 25, 20, 50, H - 28);
    bankAButton.setBounds (morphKnob.getX() - 29, H / 2, 20, 20);
    bankBButton.setBounds (morphKnob.getRight() + 4, H / 2, 20, 20);
}

//==============================================================================
CurvetteUI::ControlContainer::ControlContainer (CurvetteAP* effectToShow)
    : driveKnob (&effectToShow->param (CurvetteAP::driveIndex)),
      attackKnob (&effectToShow->param (CurvetteAP::attackIndex)),
      releaseKnob (&effectToShow->param (CurvetteAP::releaseIndex)),
      smoothKnob (&effectToShow->param (CurvetteAP::smoothIndex))
{
    setAlwaysOnTop (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    for (auto* knob : { &driveKnob, &attackKnob, &releaseKnob, &smoothKnob })
        addAndMakeVisible (*knob);
    setBounds (10, 10, 200, 75);
}

CurvetteUI::ControlContainer::~ControlContainer() = default;

void CurvetteUI::ControlContainer::mouseDown (const juce::MouseEvent& e) { startPanelDrag (*this, dragger, e); }
void CurvetteUI::ControlContainer::mouseDrag (const juce::MouseEvent& e) { dragPanel (*this, dragger, e); }
void CurvetteUI::ControlContainer::paint (juce::Graphics& g) { paintPanel (g, *this, "Controls"); }

void CurvetteUI::ControlContainer::resized()
{
    // Four equal columns with a 4 pixel margin on either side of each knob: at a width of 200 a
    // column is 50, so the knobs are 42 wide and start at 4, 54, 104 and 154.
    const int c = getWidth() / 4, H = getHeight();
    int i = 0;
    for (auto* knob : { &driveKnob, &attackKnob, &releaseKnob, &smoothKnob })
        knob->setBounds (i++ * c + 4, 20, c - 8, H - 24);
}

//==============================================================================
CurvetteUI::FFTBand::FFTBand (CurvetteAP* effectToShow)
    : processor (effectToShow)
{
}

CurvetteUI::FFTBand::~FFTBand() = default;

void CurvetteUI::FFTBand::resized()
{
    // The resolution is derived from the sample rate as it stands at layout time: 48000 gives 288.
    // The fraction is cut off, so 44100 gives 264.
    processor->fft.setResolution ((int) (0.006 * processor->fft.getSampleRate()));
    // One value per 6 pixels, the same step as the gradient stops in paint: a strip 636 wide holds
    // 106 values. Old values belong to other positions after a resize, so all are cleared.
    spectrum.resize (getWidth() / 6);
    spectrum.fill (0.0f);
}

void CurvetteUI::FFTBand::paint_line_at (juce::Graphics& g, float frequencyHz, bool bold)
{
    // Frequencies beyond the converter's range are held at the strip's edges rather than drawn
    // outside it.
    const int W = getWidth(), H = getHeight();
    const float p = juce::jlimit (0.0f, 1.0f, AudioSpectrumMel.convertTo0to1 (frequencyHz));
    const int x = (int) ((float) W * p);
    const auto text = findColour (StyleSheet::textColourId);
    if (! bold)
    {
        g.setColour (text.withAlpha ((juce::uint8) 26));
        // Below a height of 5 the line would have no positive length left after its 2 pixel
        // margins.
        if (H >= 5)
            g.fillRect (x, 2, 1, H - 4);
        return;
    }
    g.setColour (text.withAlpha ((juce::uint8) 76));
    // A bold line stops 12 pixels above the bottom to leave room for its label: in a strip 30 high
    // it covers y 2 to 18 and the label 18 to 30.
    if (H >= 15)
        g.fillRect (x, 2, 1, H - 14);
    g.setFont (juce::Font (9.0f, juce::Font::italic));
    // Thousands are cut to whole numbers, so 1000 reads "1k" and 10000 "10k", but 1500 would also
    // read "1k".
    const auto label = frequencyHz >= 1000.0f ? juce::String ((int) (frequencyHz / 1000.0f)) + "k" : juce::String ((int) frequencyHz);
    g.drawText (label, juce::Rectangle<int> ((int) ((float) W * p - 20.0f), H - 12, 40, 12), juce::Justification::centred, true);
}

bool CurvetteUI::FFTBand::frameChanged()
{
    bool newSpectrum = false;
    if (const int n = spectrum.size(); n > 0)
    {
        // The lock is held for as long as the returned pointer is read. The comparison is with the
        // values last painted, since only paint copies new ones in; a null result counts as no
        // change.
        const juce::ScopedLock sl (processor->fft.readersLock);
        if (const float* values = processor->fft.getMelSpectrum (n))
            newSpectrum = ! std::equal (values, values + n, spectrum.begin());
    }
    // Evaluated in a statement of its own, so it runs even when the spectrum has changed; inside
    // the || below it would then be skipped.
    const bool crossovers = keyChanged (shownCrossovers, { normalisedOf (processor->param (CurvetteAP::loCrossoverIndex)),
                                                           normalisedOf (processor->param (CurvetteAP::hiCrossoverIndex)) });
    return newSpectrum || crossovers || isMouseOverOrDragging();
}

void CurvetteUI::FFTBand::paint (juce::Graphics& g)
{
    refreshColors();
    const int W = getWidth(), H = getHeight();
    const auto shadow = findColour (StyleSheet::shadowColourId);
    const auto accent = findColour (StyleSheet::accentColourId);
    g.fillAll (shadow.withAlpha ((juce::uint8) 64));

    const int n = spectrum.size();
    if (n > 0)
    {
        // Copied under the lock and drawn from afterwards without it, so the lock is not held
        // during the painting. With no spectrum available, the previous values are drawn again.
        const juce::ScopedLock sl (processor->fft.readersLock);
        if (const float* values = processor->fft.getMelSpectrum (n))
            std::copy (values, values + n, spectrum.begin());
    }

    // One stop per 6 units: a band at 0 dB lights fully, one at -48 dB not at all, the hue turning once across.
    juce::ColourGradient light (juce::Colours::transparentBlack, 0.0f, 0.0f, juce::Colours::transparentBlack, (float) W, 0.0f, false);
    for (int i = 0, x = 0; x < W && W > 0; ++i, x += 6)
    {
        const double pos = (double) x / W;
        if (i >= n)
        {
            // A width that is not a multiple of 6 has one stop more than it has values: 640 pixels
            // give 106 values but 107 stops, the last at x = 636. That one stays dark.
            light.addColour (pos, juce::Colours::transparentBlack);
            continue;
        }
        // A value of exactly -1 adds no stop, so the gradient runs straight from the neighbour
        // before to the one after. Other values at or below 0 give a dark stop and never reach the
        // logarithm. For example, 0.1 is -20 dB, so a = 28 / 48 = 0.583 and the alpha is 149.
        const float v = spectrum[i];
        if (v == -1.0f)
            continue;
        const float a = v > 0.0f ? juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (v) + 48.0f) / 48.0f) : 0.0f;
        light.addColour (pos, juce::Colours::purple.withRotatedHue ((float) pos).withAlpha ((juce::uint8) juce::roundToInt (a * 255.0f)));
    }
    g.setGradientFill (light);
    g.fillAll();

    // Fades the lights out downwards, from clear at a quarter of the height to full shadow at
    // three quarters. It comes before the grid so that lines and labels are not dimmed with them.
    g.setGradientFill (juce::ColourGradient (shadow.withAlpha (0.0f), 0.0f, (float) (H / 4), shadow, 0.0f, (float) (3 * H / 4), false));
    g.fillAll();

    for (auto [f, bold] : { std::pair { 20.0f, false }, { 40.0f, false }, { 100.0f, true }, { 200.0f, false }, { 300.0f, false }, { 400.0f, false }, { 500.0f, false }, { 600.0f, false }, { 700.0f, false }, { 800.0f, false }, { 1000.0f, true }, { 2000.0f, false }, { 3000.0f, false }, { 4000.0f, false }, { 5000.0f, false }, { 6000.0f, false }, { 7000.0f, false }, { 8000.0f, false }, { 10000.0f, true }, { 15000.0f, false }, { 20000.0f, false } })
        paint_line_at (g, f, bold);

    const float lo = normalisedOf (processor->param (CurvetteAP::loCrossoverIndex));
    const float hi = normalisedOf (processor->param (CurvetteAP::hiCrossoverIndex));
    if (lo > 0.0f)
    {
        // Dims everything below the low crossover and marks the edge with a 1 pixel line. With lo
        // = 0.25 and a width of 636, the shade ends and the line stands at x = 159. At 0 nothing
        // lies outside, so both are left out.
        g.setColour (shadow.withAlpha ((juce::uint8) 191));
        g.fillRect (0.0f, 0.0f, lo * (float) W, (float) H);
        g.setColour (accent.withAlpha ((juce::uint8) 128));
        g.fillRect ((int) (lo * (float) W), 0, 1, H);
    }
    if (hi < 1.0f)
    {
        // The mirror image above the high crossover. At hi = 1 the edge line would fall at x = W,
        // just outside the strip, so that case is skipped too.
        g.setColour (shadow.withAlpha ((juce::uint8) 191));
        g.fillRect (hi * (float) W, 0.0f, (float) W - hi * (float) W, (float) H);
        g.setColour (accent.withAlpha ((juce::uint8) 128));
        g.fillRect ((int) (hi * (float) W), 0, 1, H);
    }
    if (hi > lo)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 128));
        g.drawRect (juce::Rectangle<float> (lo * (float) W, 0.0f, (hi - lo) * (float) W, (float) H), 1.0f);
    }
    paintShine (g, this);
}

void CurvetteUI::FFTBand::mouseMove (const juce::MouseEvent& e)
{
    // The cursor picked here is more than a hint: mouseDrag reads it back to decide which edges to
    // move. The low edge is tested first, so where the two 10 pixel zones overlap the low edge
    // wins; at the smallest gap of 0.01 a strip 636 wide has them only about 6 pixels apart.
    const float W = (float) getWidth();
    const float xLo = normalisedOf (processor->param (CurvetteAP::loCrossoverIndex)) * W;
    const float xHi = normalisedOf (processor->param (CurvetteAP::hiCrossoverIndex)) * W;
    const float x = (float) e.getPosition().x;
    if (std::abs (x - xLo) <= 10.0f)
        setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
    else if (std::abs (x - xHi) <= 10.0f)
        setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
    else if (xLo < x && x < xHi)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void CurvetteUI::FFTBand::mouseDown (const juce::MouseEvent&)
{
    // Drag offsets are measured from the press, so they must be added to the values at the press.
    // Added to the current values, they would pile up with each event.
    dragStartLo = normalisedOf (processor->param (CurvetteAP::loCrossoverIndex));
    dragStartHi = normalisedOf (processor->param (CurvetteAP::hiCrossoverIndex));
}

void CurvetteUI::FFTBand::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = e.getOffsetFromDragStart();
    // Dragging right or up raises the value. The full width counts as 1, and so do 400 pixels
    // upwards: in a strip 636 wide, 318 pixels right and 40 up give 0.5 + 0.1 = 0.6. The jmax
    // avoids dividing by a zero width.
    const float d = (float) offset.x / (float) juce::jmax (1, getWidth()) - (float) offset.y / 400.0f;
    // No mouseMove arrives while a button is down, so the choice made before the press holds for
    // the whole drag.
    const auto current = getMouseCursor();
    const bool hand = current == juce::MouseCursor::DraggingHandCursor;
    auto& lo = processor->param (CurvetteAP::loCrossoverIndex);
    auto& hi = processor->param (CurvetteAP::hiCrossoverIndex);
    if (hand || current == juce::MouseCursor::LeftEdgeResizeCursor)
    {
        // The low edge stays at least 0.01 below the high one: with the high edge at 0.6, a target
        // of 0.7 becomes 0.59, and a negative target becomes 0.
        const float hiNow = hi.getValue();
        lo.startGesture();
        const float v = dragStartLo + d;
        lo.updateValue (v < 0.0f ? 0.0f : juce::jmin (v, hiNow - 0.01f), true, 0.0);
    }
    if (hand || current == juce::MouseCursor::RightEdgeResizeCursor)
    {
        // Read after the branch above, because a hand drag passes through both and the low edge
        // goes first. With the low edge at 0.4, a target of 0.35 becomes 0.41 and one of 1.2
        // becomes 1.
        const float loNow = lo.getValue();
        hi.startGesture();
        const float v = dragStartHi + d;
        hi.updateValue (v < loNow + 0.01f ? loNow + 0.01f : juce::jmin (v, 1.0f), true, 0.0);
    }
}

void CurvetteUI::FFTBand::mouseUp (const juce::MouseEvent&)
{
    processor->param (CurvetteAP::loCrossoverIndex).endGesture();
    processor->param (CurvetteAP::hiCrossoverIndex).endGesture();
}
