/*
 * Shows the effect's analyser spectrum above four gain sliders and paints only the panel under the
 * spectrum, as the child views draw themselves on top.
 */
#include "effects/eq/MultiBandEQ_UI.h"
#include "effects/eq/MultiBandEQProcessor.h"
#include "ui/style/PanelPainting.h"

MultiBandEQ_UI::MultiBandEQ_UI (MultiBandEQProcessor* e) : effect (e), spectrum (&e->analyser)
{
    setName ("MultiBand EQ");
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    addAndMakeVisible (spectrum);
    // Parameter 0 is passed over, so sliders[0] drives parameter 1; an index the effect lacks
    // still gets a slider, without a parameter.
    for (int i = 1; i <= MultiBandEQProcessor::numBands; ++i)
        addAndMakeVisible (sliders.add (new TW_Slider (i < effect->getNumParams() ? effect->getControlParameter (i) : nullptr)));
    // Comes last because setSize() calls resized() at once, which places only the sliders already
    // made.
    setSize (450, 250);
}

MultiBandEQ_UI::~MultiBandEQ_UI()
{
    for (int i = sliders.size(); --i >= 0;)
        sliders.remove (i);
}

void MultiBandEQ_UI::resized()
{
    spectrum.setBoundsRelative (0.0f, 0.0f, 1.0f, 0.58f);
    for (int i = 0; i < sliders.size(); ++i)
        sliders[i]->setBoundsRelative (0.25f * (float) i, 0.6f, 0.25f, 0.4f);
}

void MultiBandEQ_UI::paint (juce::Graphics& g)
{
    const auto area = spectrum.getBounds();
    g.setColour (findColour (10034));
    g.fillRect (area);
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    g.setOrigin (area.getPosition());
    paintShine (g, &spectrum);
    paintFade (g, &spectrum);
}
