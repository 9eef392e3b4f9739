/*
 * Builds the overdrive's controls and lays them out as three panels. The constructor fills sliders
 * in parameter order, so resized() can look a control up by its Index value. resized() works from
 * left to right, each panel starting from the edge of the one before, and paint() reads the
 * resulting bounds to put the titles above them.
 */
#include "effects/distortion/OverdriveUI.h"
#include "effects/distortion/OverdriveProcessor.h"
#include "ui/style/PanelPainting.h"

OverdriveUI::OverdriveUI (OverdriveProcessor& p)
    : processor (p), scope (&p)
{
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* s = sliders.add (new TW_Slider (processor.getControlParameter (i)));
        s->style = 7;
        s->forceKnob = i >= OverdriveProcessor::fattenIndex && i <= OverdriveProcessor::distEIndex;
        addAndMakeVisible (s);
    }
    addAndMakeVisible (scope);
    curveGraph = std::make_unique<DynamicsCurveGraph> (&processor.compressor);
    addAndMakeVisible (*curveGraph);
    equaliserEditor.reset (processor.equaliser.createNativeUI());
    if (equaliserEditor != nullptr)
        addAndMakeVisible (*equaliserEditor);
    // The size comes last because setSize() calls resized() at once, and that uses the "Pre Gain"
    // slider and curveGraph without a null check.
    setSize (700, 220);
}

OverdriveUI::~OverdriveUI()
{
    equaliserEditor.reset();
    curveGraph.reset();
}

void OverdriveUI::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    auto place = [this] (int index, float x, float y, float w, float h) {
        if (auto* s = sliders[index])
            s->setBounds ((int) x, (int) y, (int) w, (int) h);
    };

    place (OverdriveProcessor::preGainIndex, 0, 0, 20, H);
    const auto pre = sliders[OverdriveProcessor::preGainIndex]->getBounds();
    scope.setBounds (pre.getRight() + 4, 12, (int) (0.4f * W), (int) (0.7f * H - 12.0f));

    // The row under the scope is 5.2 knobs wide: fattening, a gap of 0.2, then the four distortion
    // knobs. At 700 wide, w is 280 / 5.2, about 53.8; "Dist E" starts 4.2 w after x0 and so ends
    // level with the scope's right edge at 304.
    const float w = 0.4f * W / 5.2f;
    const float top = (float) scope.getBottom() + 4.0f;
    const float x0 = (float) pre.getRight() + 4.0f;
    place (OverdriveProcessor::fattenIndex, x0, top, w, H - top);
    for (int k = 0; k < OverdriveProcessor::numShapers; ++k)
        place (OverdriveProcessor::distBIndex + k, x0 + (1.2f + (float) k) * w, top, w, H - top);

    juce::Rectangle<int> eq (scope.getRight() + 4, 12, (int) (0.2f * W), (int) (H - 17.0f));
    if (equaliserEditor != nullptr)
        equaliserEditor->setBounds (eq);

    // At 700 wide the graph spans x 472 to 660. The 40 left free beside it takes the post-gain bar
    // (665 to 680) and the mix bar (682 to 697).
    const int gx = eq.getRight() + 24;
    curveGraph->setBounds (gx, 12, getWidth() - gx - 40, (int) (H - 32.0f));
    const auto g = curveGraph->getBounds();
    place (OverdriveProcessor::thresholdIndex, (float) g.getX() - 17.0f, (float) g.getY(), 15, (float) g.getHeight());
    place (OverdriveProcessor::ratioIndex, (float) g.getX(), (float) g.getBottom(), (float) g.getWidth(), 15);
    const float right = (float) g.getRight();
    place (OverdriveProcessor::postGainIndex, right + 5.0f, (float) g.getY(), 15, (float) g.getHeight());
    place (OverdriveProcessor::mixIndex, right + 22.0f, (float) g.getY(), 15, (float) g.getHeight());
}

void OverdriveUI::paint (juce::Graphics& g)
{
    const auto title = [&] (const juce::String& text, juce::Rectangle<int> under) {
        paintHeader (g, this, text, juce::Rectangle<float> ((float) under.getX(), (float) under.getY() - 10.0f, (float) under.getWidth(), 10.0f));
    };
    title ("Distortion", scope.getBounds());
    if (equaliserEditor != nullptr)
        title ("Equalizer", equaliserEditor->getBounds());
    title ("Compressor", curveGraph->getBounds());
}
