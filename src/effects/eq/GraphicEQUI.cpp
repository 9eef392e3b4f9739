/*
 * Shows the effect's parameters from index 2 upwards as side-by-side bars under a spectrum, and
 * turns pointer positions into band values. Every parameter gets a slider but only those from the
 * third on are placed, so slider and parameter indices stay equal. Mouse events on the bars also
 * reach this component through its nested listener, which lets one drag run across several bands.
 */
#include "effects/eq/GraphicEQUI.h"
#include "effects/eq/GraphicEQProcessor.h"

GraphicEQUI::GraphicEQUI (GraphicEQProcessor* e) : effect (e), spectrum (&e->analyser)
{
    for (int i = 0; i < effect->getNumParams(); ++i)
    {
        auto* s = sliders.add (new EQSlider (effect->getControlParameter (i)));
        s->showLabel = false;
        s->label.setVisible (false);
        addAndMakeVisible (s);
    }
    spectrum.trailDecay = 0.0f;
    // Added last, the spectrum lies over the bars and has to let the mouse through to them.
    spectrum.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (spectrum);
    addMouseListener (this, true);
    setSize (450, 150);
}

GraphicEQUI::~GraphicEQUI()
{
    removeMouseListener (this);
    for (int i = sliders.size(); --i >= 0;)
        sliders.remove (i);
}

void GraphicEQUI::resized()
{
    const int W = getWidth(), H = getHeight();
    spectrum.setBounds (4, 4, W - 8, H - 8);
    const int S = sliders.size();
    // With two sliders the division below would be by zero.
    if (S < 3)
        return;
    const float s = (float) (W - 8) / (float) (S - 2);
    for (int j = 0; j < S - 2; ++j)
        sliders[j + 2]->setBounds ((int) (4.0f + (float) j * s), 4, (int) s, H - 8);
}

void GraphicEQUI::handleMouse (const juce::MouseEvent& event)
{
    // An event from a child comes in that child's coordinates.
    const auto e = event.getEventRelativeTo (this);
    const int S = sliders.size();
    const int W = getWidth(), H = getHeight();
    if (S < 3 || W <= 8 || H <= 0)
        return;
    // With 12 sliders at width 450, x = 450 gives 10 * 446 / 442, cut to 10, which the limit holds
    // at band 9.
    const int band = juce::jlimit (0, S - 3, (int) ((float) (S - 2) * ((e.position.x - 4.0f) / (float) (W - 8))));
    if (band + 2 < effect->getNumParams())
        effect->getControlParameter (band + 2)->updateValue (juce::jlimit (0.0f, 1.0f, 1.0f - e.position.y / (float) H), true, 0.0);
}

void GraphicEQUI::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto base = findColour (10034);
    g.setColour (base);
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 4.0f);

    // The hue follows the position in the parent: an edge at x = 1500 turns it by a tenth of the
    // circle.
    const auto first = base.withMultipliedBrightness (1.35f).withRotatedHue ((float) getX() / 15000.0f);
    const auto second = base.withMultipliedBrightness (0.75f).withRotatedHue ((float) getRight() / 15000.0f);
    g.setGradientFill (juce::ColourGradient (first, 0.2f * W, 0.2f * H, second, 0.9f * W, 0.9f * H, true));
    for (float inset : { 1.5f, 0.75f })
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (inset), 4.0f, 1.5f);
}
