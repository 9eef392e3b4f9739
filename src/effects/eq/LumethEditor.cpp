/*
 * Builds the equaliser's editor, lays it out, keeps it in step with the focused band, and fills
 * and draws the band selector. State flows out of the equaliser: a change message reaches
 * changeListenerCallback(), which reads eq->focusedBand and hands it to graph and selector before
 * refreshing the panel and the layout. A choice flows back: showPopup() opens the menu,
 * myMenuCallback() turns its result into a band, and selectBand() passes that to eq->focusBand().
 */
#include "effects/eq/LumethEditor.h"
#include "effects/eq/LumethEQAP.h"
#include "ui/style/StyleSheet.h"

namespace
{
MidiParam* paramAt (LumethEQAP* eq, int index) { return eq != nullptr && index < eq->getNumParams() ? eq->getControlParameter (index) : nullptr; }
}   // namespace

// The equaliser must not be null: the initialisers take the addresses of its limiter and outNode,
// and the body registers with it.
LumethEditor::LumethEditor (LumethEQAP* equaliser)
    : eq (equaliser),
      graph (equaliser),
      mixKnob (paramAt (equaliser, LumethEQAP::mixIndex)),
      selector ("Filter Select", equaliser),
      limiterStrip (&equaliser->limiter),
      bandPanel (equaliser),
      outputMeter (&equaliser->outNode, "Gain")
{
    setName ("Para EQ UI");
    getProperties().set ("miniview", true);
    eq->addChangeListener (this);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setRepaintsOnMouseActivity (true);

    addAndMakeVisible (mixKnob);
    addAndMakeVisible (bandPanel);
    addAndMakeVisible (graph);
    sideToggle.setClickingTogglesState (true);
    // The column's width follows the toggle at once rather than at the next resize.
    sideToggle.onClick = [this] { resized(); };
    addAndMakeVisible (sideToggle);
    selector.setTextWhenNothingSelected ("filter");
    addAndMakeVisible (selector);
    addAndMakeVisible (outputMeter);
    if (auto* post = paramAt (eq, LumethEQAP::postGainIndex))
        outputMeter.addSliderParam (post, false);
    addAndMakeVisible (limiterStrip);

    graph.addChangeListener (this);
    // At exactly 800 x 400 resized() takes the full layout, not the graph-only one. The toggle
    // starts off, so the first layout swaps its initial ">>" for "<<" and gives the narrow column.
    setSize (800, 400);
    bandPanel.refreshUI();
    limiterStrip.changeListenerCallback (nullptr);
    resized();
    repaint();
}

LumethEditor::~LumethEditor()
{
    // Both registrations end while graph and eq are still alive, so no message can reach a
    // half-destroyed editor.
    graph.removeChangeListener (this);
    eq->removeChangeListener (this);
}

void LumethEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const int f = eq->focusedBand;
    graph.setFocusedFilter (f);
    // This leads back into eq->focusBand() with the band that is already focused, so the exchange
    // ends here only as long as that call sends no message for an unchanged band.
    selector.selectBand (f);
    bandPanel.refreshUI();
    limiterStrip.changeListenerCallback (nullptr);
    resized();
    repaint();
}

// Worked at 800 x 400 with the toggle off: R = 20 and S = 24, so the graph is 772 x 372 and the
// column starts at gx = 776. With fifth = 74 and twoFifths = 148, the knob ends at 74, the meter
// runs from 78 to 226, the limiter from 230 to 350, and the toggle sits at 352.
void LumethEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    // One short side is enough for the graph-only view. The other children keep their old bounds
    // and visibility, so the graph has to be in front to cover them.
    if (W < 800 || H < 400)
    {
        graph.setBounds (0, 0, W, H);
        graph.toFront (false);
        return;
    }

    const bool wide = sideToggle.getToggleState();
    const juce::String text = wide ? ">>" : "<<";
    if (sideToggle.getButtonText() != text)
        sideToggle.setButtonText (text);
    const int S = wide ? 70 : 24;
    const int R = (int) ((float) H * 0.05f);

    selector.setBounds (0, H - R - 4, R, R);
    const int px = selector.getRight() + 4;
    bandPanel.setBounds (px, H - R - 4, W - px - 20 - 8, R);
    graph.setBounds (0, 0, W - S - 4, H - R - 8);
    const int gx = graph.getRight() + 4, gy = graph.getY(), gh = graph.getHeight();
    const int fifth = gh / 5, twoFifths = 2 * gh / 5;

    if (wide)
    {
        mixKnob.setBounds (W - 35 - 25, gy + 10, 50, 50);
        outputMeter.setBounds (W - 35 - 15, fifth + 4, 30, twoFifths);
        limiterStrip.setBounds (gx, outputMeter.getBottom() + 4, W - gx - 4, twoFifths - 22 - 8);
    }
    else
    {
        mixKnob.setBounds (gx, gy, W - gx, fifth);
        outputMeter.setBounds (gx, mixKnob.getBottom() + 4, W - gx, twoFifths);
        limiterStrip.setBounds (gx, outputMeter.getBottom() + 4, W - gx, twoFifths - 20 - 8);
    }
    sideToggle.setBounds (gx, gy + gh - 20, 20, 20);
}

//==============================================================================
LumethEditor::FilterSelectorCombo::FilterSelectorCombo (const juce::String& name, LumethEQAP* equaliser)
    : TW_ComboBox (name), eq (equaliser)
{
}

LumethEditor::FilterSelectorCombo::~FilterSelectorCombo() = default;

void LumethEditor::FilterSelectorCombo::selectBand (int i)
{
    if (eq != nullptr)
        eq->focusBand (i);
}

juce::PopupMenu LumethEditor::FilterSelectorCombo::buildMenu()
{
    juce::PopupMenu menu;
    if (eq == nullptr)
        return menu;
    auto* style = StyleSheet::getDefault();
    for (int i = 0; i < LumethEQAP::numBands; ++i)
    {
        const auto& band = eq->bands[(size_t) i];
        auto colour = band.bandColour;
        if (! band.enabled.load())
            colour = colour.withSaturation (colour.getSaturation() * 0.05f);

        juce::PopupMenu::Item item (juce::String (i + 1));
        item.itemID = i + 1;
        item.colour = colour;
        item.isTicked = i == eq->focusedBand;
        auto icon = std::make_unique<juce::DrawablePath>();
        const int type = band.filterType.load();
        // The range test keeps type - 1 inside the eight icons, the last two of which are both the
        // peak. A band of another type keeps an empty path but still gets its item.
        if (style != nullptr && type >= FilterBand::lowPass && type <= FilterBand::peak2)
        {
            juce::DrawablePath* icons[] = { &style->lowPassIcon, &style->highPassIcon, &style->bandPassIcon, &style->notchIcon,
                                            &style->lowShelfIcon, &style->highShelfIcon, &style->peakIcon, &style->peakIcon };
            icon->setPath (icons[type - 1]->getPath());
        }
        icon->setStrokeFill (colour);
        icon->setStrokeThickness (1.5f);
        icon->setFill (colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() / 5.0f))));
        item.image = std::move (icon);
        menu.addItem (std::move (item));
    }
    return menu;
}

void LumethEditor::FilterSelectorCombo::showPopup()
{
    // Returns at once; the result arrives later, and forComponent passes null if the selector was
    // deleted meanwhile, which myMenuCallback() tests first.
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                               juce::ModalCallbackFunction::forComponent (myMenuCallback, this));
}

void LumethEditor::FilterSelectorCombo::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ComboBox::backgroundColourId));
    const int focused = eq != nullptr ? eq->focusedBand : -1;
    if (! juce::isPositiveAndBelow (focused, LumethEQAP::numBands))
    {
        g.setColour (juce::Colours::grey);
        g.drawText ("filter", getLocalBounds(), juce::Justification::centred, false);
        return;
    }
    const auto c = eq->bands[(size_t) focused].bandColour;
    const auto area = juce::Rectangle<float> (2.0f, 2.0f, (float) getWidth() - 4.0f, (float) getHeight() - 4.0f);
    g.setColour (c);
    g.drawEllipse (area, 1.5f);
    g.setColour (c.withAlpha ((juce::uint8) 0x4C));
    g.fillEllipse (area);
    g.setColour (c);
    g.drawText (juce::String (focused + 1), area, juce::Justification::centred, false);
}

void myMenuCallback (int result, LumethEditor::FilterSelectorCombo* selector)
{
    if (selector == nullptr)
        return;
    // Result 3 stands for band 2; 0, a dismissed menu, leaves the focus alone but still goes
    // through the steps below.
    if (result >= 1)
        selector->selectBand (result - 1);
    // Clears the menu mark and dismisses what is still open.
    if (selector->isPopupActive())
        selector->hidePopup();
    selector->repaint();
}
