/*
 * Builds and lays out the crusher's editor: a slider for every processor parameter, a filter
 * graph, an LFO graph where the LFO exists, a scope and a noise mode button. The graphs and the
 * scope are each linked to a pair of parameters, so dragging and sliders address the same values.
 * The button writes its parameter when clicked, and the processor's change messages bring the
 * button back in step. resized places everything, and paint derives its label bar from those
 * positions. The processor has to outlive this component, which unregisters from it on
 * destruction.
 */
#include "effects/distortion/BitCrusherUI.h"
#include "effects/distortion/BitCrusherProcessor.h"
#include "parameters/ParameterSetup.h"
#include "parameters/WaveGenAutomator.h"
#include "ui/style/IconPaths.h"
#include "ui/style/StyleSheet.h"

namespace
{
// Gives an outline only: the fill is transparent and the colour goes to a 2-pixel stroke.
std::unique_ptr<juce::DrawablePath> strokedIcon (const juce::Path& icon, juce::Colour colour)
{
    auto d = std::make_unique<juce::DrawablePath>();
    d->setPath (icon);
    d->setFill (juce::FillType (juce::Colours::transparentBlack));
    d->setStrokeFill (juce::FillType (colour));
    d->setStrokeThickness (2.0f);
    return d;
}
}   // namespace

BitCrusherUI::BitCrusherUI (BitCrusherProcessor& p)
    : processor (p), scope (p.scopeLeft, p.scopeRight)
{
    getProperties().set ("miniview", true);

    // A slider's position in the array equals its parameter's index. The labels below and the
    // layout in resized look sliders up that way, so no parameter may be skipped.
    for (int i = 0; i < processor.getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new TW_Slider (processor.getControlParameter (i))));

    filterGraph = std::make_unique<FilterGraph> (&processor.noiseFilter);
    filterGraph->linkXY (&processor, BitCrusherProcessor::filterFreqIndex, BitCrusherProcessor::filterResIndex);
    addAndMakeVisible (*filterGraph);
    // The noise filter's type stays in view instead of fading with the mouse.
    filterGraph->fadeSelectors = false;
    filterGraph->typeBox.setVisible (true);
    filterGraph->typeBox.toFront (false);
    filterGraph->refreshUI();

    // Without an LFO, lfoGraph stays null, and resized checks for that.
    if (auto* lfo = processor.getFilterLfo())
    {
        lfoGraph = std::make_unique<WaveGeneratorGraph> (lfo->generator);
        lfoGraph->linkXY (processor.getControlParameter (BitCrusherProcessor::lfoFreqIndex),
                          processor.getControlParameter (BitCrusherProcessor::lfoAmpIndex));
        addAndMakeVisible (*lfoGraph);
        lfoGraph->refreshUI();
        lfoGraph->waveSelector.setVisible (true);
    }

    addAndMakeVisible (scope);
    scope.linkXY (processor.getControlParameter (BitCrusherProcessor::bitsIndex),
                  processor.getControlParameter (BitCrusherProcessor::rateIndex));

    addAndMakeVisible (noiseModeButton);
    const auto off = strokedIcon (IconPaths::speaker(), juce::Colours::orange.withSaturation (0.4f));
    const auto on = strokedIcon (IconPaths::lightningBolt(), juce::Colours::lightgreen);
    // The fifth image is the one shown while toggled on. The button keeps its own copies, so both
    // icons may go when the constructor ends.
    noiseModeButton.setImages (off.get(), nullptr, nullptr, nullptr, on.get());
    noiseModeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    noiseModeButton.setWantsKeyboardFocus (false);
    // The button flips its own state before buttonClicked runs, so the handler reads the new
    // state.
    noiseModeButton.setClickingTogglesState (true);
    noiseModeButton.addListener (this);

    // "Freq" appears twice, for the cutoff and for the LFO; that is harmless because sliders are
    // found by index, not by label.
    const std::pair<int, const char*> labels[] = { { BitCrusherProcessor::rateIndex, "Rate Redux" },
                                                   { BitCrusherProcessor::filterFreqIndex, "Freq" },
                                                   { BitCrusherProcessor::filterResIndex, "Res" },
                                                   { BitCrusherProcessor::lfoFreqIndex, "Freq" },
                                                   { BitCrusherProcessor::lfoAmpIndex, "%" },
                                                   { BitCrusherProcessor::lfoSkewIndex, "Skew" },
                                                   { BitCrusherProcessor::lfoPhaseIndex, "Phase" } };
    for (const auto& [index, text] : labels)
        if (auto* s = sliders[index]; s != nullptr && s->getName() != text)
        {
            s->setName (text);
            s->refreshLabel();
        }

    processor.addChangeListener (this);
    // Gives the button the parameter's present value, as no change message may have come yet.
    syncToggle();
    // Comes last because it triggers resized, which uses filterGraph and the sliders without
    // creating them.
    setSize (620, 300);
}

BitCrusherUI::~BitCrusherUI()
{
    // Both calls drop the pointer to this object, so that neither broadcaster can call it once it
    // is gone.
    noiseModeButton.removeListener (this);
    processor.removeChangeListener (this);
}

void BitCrusherUI::syncToggle()
{
    const bool on = ParameterSetup::valueOf (*processor.getControlParameter (BitCrusherProcessor::noiseModeIndex)) != 0.0f;
    // Sends no notification; otherwise a change coming from the processor would count as a click
    // and be written back to the parameter.
    noiseModeButton.setToggleState (on, juce::dontSendNotification);
}

void BitCrusherUI::changeListenerCallback (juce::ChangeBroadcaster*) { syncToggle(); }

void BitCrusherUI::buttonClicked (juce::Button* button)
{
    if (button != &noiseModeButton)
        return;
    // This parameter runs from 0 to 1 without skew, so 1 and 0 are the same in normalised and user
    // units.
    processor.getControlParameter (BitCrusherProcessor::noiseModeIndex)->updateValue (noiseModeButton.getToggleState() ? 1.0f : 0.0f, true, 0.0);
}

void BitCrusherUI::resized()
{
    const int w = getWidth(), h = getHeight();
    // In its own window below 600 by 300, the scope alone fills the area. The other children keep
    // their old bounds, so it is brought in front of them.
    if (isOnDesktop() && (w < 600 || h < 300))
    {
        scope.setBounds (0, 0, w, h);
        scope.toFront (false);
        return;
    }

    auto place = [this] (int index, int x, int y, int width, int height) {
        if (auto* s = sliders[index])
            s->setBounds (x, y, width, height);
    };

    // A square with sides of h - 15, leaving 15 pixels on the left for the rate slider and 15
    // below for the bits slider. At 620 by 300 it is 285 wide and ends at x 300.
    scope.setBounds (15, 0, h - 15, h - 15);
    place (BitCrusherProcessor::rateIndex, scope.getX() - 15, scope.getY(), 15, scope.getHeight());
    place (BitCrusherProcessor::bitsIndex, scope.getX(), scope.getBottom(), scope.getWidth(), 15);

    const int x2 = scope.getRight() + 10;
    place (BitCrusherProcessor::noiseIndex, x2, h / 12, h / 3, h / 3);
    place (BitCrusherProcessor::spreadIndex, x2, h / 12 + h / 2, h / 3, h / 3);

    const int xr = x2 + h / 3 + 25;
    // The 24 pixels leave room for the 20-pixel mix slider and a gap of 4. At 620 by 300, xr is
    // 435 and wr is 161, so the graph ends at 596, level with the noise mode button.
    const int wr = w - xr - 24;
    noiseModeButton.setBounds (w - 64, 0, 40, 25);
    filterGraph->setBounds (xr, 27, wr, h / 2 + 10);
    const auto fg = filterGraph->getBounds();
    place (BitCrusherProcessor::filterResIndex, fg.getX() - 15, fg.getY(), 15, fg.getHeight());
    place (BitCrusherProcessor::filterFreqIndex, fg.getX(), fg.getBottom(), fg.getWidth(), 15);

    const int yb = fg.getBottom() + 15;
    if (lfoGraph != nullptr)
    {
        // The 19 is the gap of 4 above plus the 15-pixel slider row below. At height 300, yb is
        // 202, so the graph is 79 high and ends at 285.
        lfoGraph->setBounds (xr, yb + 4, wr, h - yb - 19);
        const auto lg = lfoGraph->getBounds();
        // Integer division may leave up to two pixels unused at the right: a width of 161 gives
        // three sliders of 53.
        const int third = lg.getWidth() / 3;
        place (BitCrusherProcessor::lfoAmpIndex, lg.getX() - 15, lg.getY(), 15, lg.getHeight());
        place (BitCrusherProcessor::lfoFreqIndex, lg.getX(), lg.getBottom(), third, 15);
        place (BitCrusherProcessor::lfoSkewIndex, lg.getX() + third, lg.getBottom(), third, 15);
        place (BitCrusherProcessor::lfoPhaseIndex, lg.getX() + 2 * third, lg.getBottom(), third, 15);
    }
    place (BitCrusherProcessor::mixIndex, w - 20, 0, 20, h - 15);
}

void BitCrusherUI::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto fg = filterGraph->getBounds();
    const auto b = noiseModeButton.getBounds();
    // Below a difference of 62 the bar would be narrower than 60 pixels, so nothing is drawn. At
    // 620 by 300 the difference is 121 and the bar is 119 wide.
    if (w < 100 || h < 100 || fg.getWidth() - b.getWidth() < 62)
        return;
    const juce::Rectangle<float> bar ((float) fg.getX(), (float) b.getY(), (float) (fg.getWidth() - b.getWidth() - 2), (float) b.getHeight());
    g.setColour (findColour (StyleSheet::widgetColourId));
    g.fillRect (bar);
    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText ("Noise Mode", bar.toNearestInt(), juce::Justification::centred, false);
}
