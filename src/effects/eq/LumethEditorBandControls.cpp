// The focused band's panel of the equaliser editor.
#include "effects/eq/LumethEQAP.h"
#include "effects/eq/LumethEditor.h"
#include "framework/MySharedData.h"
#include "ui/style/StyleSheet.h"

namespace
{
// Each id is the order stored in the band, worth 12 dB per octave apiece: 4 gives 48 and 8 gives
// 96. Ids and names pair by position, and 0 must stay unused because a ComboBox reports it for no
// selection.
constexpr int slopeIds[] = { 1, 2, 4, 8 };
constexpr const char* slopeNames[] = { "12 dB/Oct", "24 dB/Oct", "48 dB/Oct", "96 dB/Oct" };
/** The type selector's items; 7 shares the peak item. */
constexpr int typeIds[] = { 1, 2, 3, 4, 5, 6, 8 };

MidiParam* paramAt (LumethEQAP* eq, int index) { return eq != nullptr && index < eq->getNumParams() ? eq->getControlParameter (index) : nullptr; }
}   // namespace

// Binds the knobs to parameters 2, 3 and 4 for a start; refreshUI() rebinds them to the focused
// band's own if there is one. The equaliser must not be null, since refreshUI() and the
// registration use it unchecked.
LumethEditor::FilterBandControls::FilterBandControls (LumethEQAP* equaliser)
    : eq (equaliser), freqKnob (paramAt (equaliser, 2)), gainKnob (paramAt (equaliser, 3)), qKnob (paramAt (equaliser, 4))
{
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setRepaintsOnMouseActivity (true);

    const std::pair<TW_Slider*, const char*> knobs[] = { { &freqKnob, "Freq" }, { &gainKnob, "Gain" }, { &qKnob, "Q" } };
    for (auto [knob, name] : knobs)
    {
        if (knob->getName() != name)
        {
            knob->setName (name);
            knob->refreshLabel();
        }
        addAndMakeVisible (*knob);
    }

    addAndMakeVisible (enableButton);
    if (auto* style = StyleSheet::getDefault())
        enableButton.setImages (&style->powerIcon, nullptr, nullptr, nullptr, &style->powerOnIcon);
    // The button flips before onClick runs, so enableChanged() reads the new state.
    enableButton.setClickingTogglesState (true);
    enableButton.onClick = [this] { enableChanged(); };

    addAndMakeVisible (removeButton);
    removeButton.onClick = [this] { removeBand(); };

    addAndMakeVisible (typeBox);
    if (auto* style = StyleSheet::getDefault())
    {
        juce::DrawablePath* icons[] = { &style->lowPassIcon, &style->highPassIcon, &style->bandPassIcon, &style->notchIcon,
                                        &style->lowShelfIcon, &style->highShelfIcon, &style->peakIcon };
        for (int k = 0; k < 7; ++k)
            typeBox.addIconItem (*icons[k], typeIds[k]);
    }
    typeBox.onChange = [this] { typeChanged(); };

    addAndMakeVisible (orderBox);
    for (int k = 0; k < 4; ++k)
        orderBox.addItem (slopeNames[k], slopeIds[k]);
    orderBox.onChange = [this] { slopeChanged(); };

    for (auto* b : { &leftButton, &rightButton })
    {
        addAndMakeVisible (*b);
        b->setClickingTogglesState (true);
    }
    // The band is looked up at each click, not captured, because the focus can move while the
    // panel stays. Only the channel flag is written; no response curve is asked for.
    leftButton.onClick = [this] {
        if (juce::isPositiveAndBelow (eq->focusedBand, LumethEQAP::numBands))
            eq->bands[(size_t) eq->focusedBand].use_L = leftButton.getToggleState();
    };
    rightButton.onClick = [this] {
        if (juce::isPositiveAndBelow (eq->focusedBand, LumethEQAP::numBands))
            eq->bands[(size_t) eq->focusedBand].use_R = rightButton.getToggleState();
    };

    refreshUI();
    eq->addChangeListener (this);
}

LumethEditor::FilterBandControls::~FilterBandControls() { eq->removeChangeListener (this); }

void LumethEditor::FilterBandControls::enableChanged()
{
    const int i = eq->focusedBand;
    if (! juce::isPositiveAndBelow (i, LumethEQAP::numBands))
        return;
    eq->bands[(size_t) i].enabled = enableButton.getToggleState();
    eq->refreshResponseCurves (eq->getNumCurvePoints());
}

// Only the set flag is cleared here; the band's type, order and channel flags are not touched.
void LumethEditor::FilterBandControls::removeBand()
{
    const int i = eq->focusedBand;
    if (! juce::isPositiveAndBelow (i, LumethEQAP::numBands))
        return;
    eq->bands[(size_t) i].set = false;
    eq->refreshResponseCurves (eq->getNumCurvePoints());
}

void LumethEditor::FilterBandControls::typeChanged()
{
    const int i = eq->focusedBand;
    if (! juce::isPositiveAndBelow (i, LumethEQAP::numBands))
        return;
    // The stored value is the item's id, not its position: the peak item at position 6 stores 8.
    // With no item selected the type becomes 0.
    eq->bands[(size_t) i].filterType = juce::isPositiveAndBelow (typeBox.selectedIndex, typeBox.ids.size()) ? typeBox.ids[typeBox.selectedIndex] : 0;
    eq->moveFilter (i);
    refreshUI();
}

void LumethEditor::FilterBandControls::slopeChanged()
{
    const int i = eq->focusedBand;
    if (! juce::isPositiveAndBelow (i, LumethEQAP::numBands) || orderBox.getSelectedId() == 0)
        return;
    auto& band = eq->bands[(size_t) i];
    band.order = orderBox.getSelectedId();
    // The order is kept even without a sample rate, but the filter is moved only when there is
    // one. Written as a negation, the test also catches NaN.
    if (! (eq->sharedData->currentSampleRate.load() > 0.0))
        return;
    // Choosing a slope on a band of type 0 makes it a low pass, so moveFilter() has a type to work
    // with.
    if (band.filterType.load() == 0)
        band.filterType = FilterBand::lowPass;
    eq->moveFilter (i);
    refreshUI();
}

// Reads the focused band and pushes it into the controls. typeChanged() and slopeChanged() call
// this, so setting a control must not notify, or they would be entered again. Without a focused
// band the controls keep their last values and bindings, and only layout and painting are renewed.
void LumethEditor::FilterBandControls::refreshUI()
{
    const int i = eq->focusedBand;
    if (! juce::isPositiveAndBelow (i, LumethEQAP::numBands))
    {
        resized();
        repaint();
        return;
    }
    auto& band = eq->bands[(size_t) i];
    const auto c = band.bandColour;

    enableButton.setColour (juce::DrawableButton::backgroundColourId, c.withMultipliedBrightness (0.5f));
    enableButton.setColour (juce::DrawableButton::backgroundOnColourId, c);
    enableButton.setColour (juce::DrawableButton::textColourOnId, c.withMultipliedBrightness (2.5f));
    enableButton.setColour (juce::DrawableButton::textColourId, c);
    enableButton.setToggleState (band.enabled.load(), juce::dontSendNotification);

    // The knobs receive plain pointers taken from the band, so its parameter objects must stay
    // alive while they are bound.
    freqKnob.setMidiParam (band.frequencyParam.get());
    gainKnob.setMidiParam (band.gainParam.get());
    qKnob.setMidiParam (band.qParam.get());

    const std::pair<juce::TextButton*, bool> channels[] = { { &leftButton, band.use_L.load() }, { &rightButton, band.use_R.load() } };
    for (auto [b, on] : channels)
    {
        b->setColour (juce::TextButton::buttonColourId, c.withMultipliedBrightness (0.5f));
        b->setColour (juce::TextButton::buttonOnColourId, c.withMultipliedBrightness (0.9f));
        b->setColour (juce::TextButton::textColourOnId, c.withMultipliedBrightness (2.5f));
        b->setColour (juce::TextButton::textColourOffId, c);
        b->setToggleState (on, juce::dontSendNotification);
    }

    // Showing a band never writes it: a type-7 band shows as the peak item, other unknown
    // types and orders as no item, all without notification.
    const int type = band.filterType.load();
    const int index = typeBox.ids.indexOf (type == FilterBand::peak ? (int) FilterBand::peak2 : type);
    // selectedIndex is a plain field, so assigning it notifies nobody and needs its own repaint.
    if (index != typeBox.selectedIndex)
    {
        typeBox.selectedIndex = index;
        typeBox.repaint();
    }
    orderBox.setSelectedId (band.order.load(), juce::dontSendNotification);

    // These must be set before copyAllExplicitColoursTo() below, which hands the knobs the colours
    // this panel holds at that moment.
    setColour (10000, c.withMultipliedBrightness (0.25f));
    setColour (10020, c.withMultipliedBrightness (0.7f));
    setColour (10001, c.withMultipliedBrightness (0.5f));

    auto* gain = band.gainParam.get();
    // Must precede resized(), which shares the row among three knobs or two by this visibility.
    gainKnob.setVisible (gain != nullptr && gain->isEnabled());
    for (auto* knob : { &freqKnob, &gainKnob, &qKnob })
        copyAllExplicitColoursTo (*knob);
    resized();
    repaint();
}

void LumethEditor::FilterBandControls::paint (juce::Graphics& g)
{
    const int i = eq->focusedBand;
    const auto c = juce::isPositiveAndBelow (i, LumethEQAP::numBands) ? eq->bands[(size_t) i].bandColour : juce::Colours::darkgrey;
    g.fillAll (c.withBrightness (0.5f).withAlpha ((juce::uint8) 0x80));
}

// Worked at 748 x 20: s = 17 and m = 1.5, so the order box ends at r = 127. With the gain knob
// each knob is (748 - 127 - 9 - 51) / 3 = 187 wide, without it 281, and either way the Q knob ends
// at 691. The last three buttons start at 692, 709 and 728, and the row ends at 745.
void LumethEditor::FilterBandControls::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // Buttons are never smaller than 17, so the height governs their size only above 25.
    const float s = juce::jmax (H - 8.0f, 17.0f), m = (H - s) / 2.0f;
    const int si = (int) s, mi = (int) m;
    enableButton.setBounds (mi, mi, si, si);
    typeBox.setBounds (enableButton.getRight(), mi, (int) (2.0f * s), si);
    orderBox.setBounds (typeBox.getRight(), mi, 75, si);
    const float r = (float) orderBox.getRight();

    if (gainKnob.isVisible())
    {
        const int k = (int) ((W - r - 6.0f * m - 3.0f * s) / 3.0f);
        freqKnob.setBounds ((int) (r + m), mi, k, si);
        gainKnob.setBounds ((int) ((float) freqKnob.getRight() + m), mi, k, si);
        qKnob.setBounds ((int) ((float) gainKnob.getRight() + m), mi, k, si);
    }
    else
    {
        const int k = (int) ((W - r - 5.0f * m - 3.0f * s) / 2.0f);
        freqKnob.setBounds ((int) (r + m), mi, k, si);
        qKnob.setBounds ((int) ((float) freqKnob.getRight() + m), mi, k, si);
    }
    const float q = (float) qKnob.getRight();
    leftButton.setBounds ((int) (q + m), mi, si, si);
    rightButton.setBounds ((int) (q + m + s), mi, si, si);
    removeButton.setBounds ((int) (q + 2.0f * m + 2.0f * s), mi, si, si);
}
