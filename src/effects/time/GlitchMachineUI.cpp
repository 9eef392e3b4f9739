/*
 * Draws the recorded input with the slice being repeated, and lays out the controls of the glitch
 * effect. StutterViewer polls the processor: frameChanged compares a key of its state with the
 * last one, and paint then reads the values afresh. GlitchMachineUI makes one slider per parameter
 * in parameter order, and its constructor, paint and resized look sliders up by that number.
 * setSize comes last in the constructor because it runs resized at once, which needs the sliders
 * and the LFO graph in place.
 */
#include "effects/time/GlitchMachineUI.h"
#include "effects/time/GlitchProcessor.h"
#include "parameters/WaveGenAutomator.h"
#include "ui/style/KeyChanged.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

StutterViewer::StutterViewer (GlitchProcessor* p) : SyncRepaintProxy (this), processor (p)
{
    maxRepaintsPerSecond = 10.0f;
    setOpaque (true);
}

StutterViewer::~StutterViewer() = default;

// Whatever paint reads from the processor belongs in this key and in the tuple it is compared
// with; a value left out could change without a redraw.
bool StutterViewer::frameChanged()
{
    // Only recording moves the write position; a cleared recording starts it again at 0.
    const auto capture = processor->getCaptureForView();
    return keyChanged (shown, { capture.get(), processor->writePosition.load(), processor->sliceStart.load(),
                                processor->sliceEnd.load(), processor->barLength(), processor->readPosition.load() });
}

// Slice positions run over a ring of two bars, so they are folded into one bar first: with a bar
// of 100 samples and a view 200 wide, position 150 lands at 100. Adding b before the second modulo
// also brings a negative position into range, so -10 counts as 90.
float StutterViewer::sliceX (int position, int barLength, float w) noexcept
{
    const int b = juce::jmax (1, barLength);
    return (float) (((position % b) + b) % b) / (float) b * w;
}

void StutterViewer::paint (juce::Graphics& g)
{
    refreshColors();
    const int w = getWidth(), h = getHeight();
    // Has to come before the size check: the view is opaque, so it must cover its whole area even
    // when it is too small for the waveform.
    g.fillAll (findColour (StyleSheet::shadowColourId));
    if (w < 50 || h < 10)
        return;

    auto c = findColour (StyleSheet::shadowColourId).withRotatedHue (0.1f).withBrightness (0.7f).withSaturation (0.7f);
    const float mid = (float) h / 2.0f;
    juce::Path outline;
    outline.startNewSubPath ((float) w, mid);
    juce::ColourGradient gradient (c, (float) w, mid, c, 0.0f, mid, false);

    auto capture = processor->getCaptureForView();
    const auto* ring = capture != nullptr ? &capture->buffers[0] : nullptr;
    const int size = ring != nullptr ? ring->getNumSamples() : 0;
    // Columns run from right to left because the gradient starts at the right edge, so the stop
    // position 1 - x / w rises with each step.
    for (int x = w - 2; x >= 1 && w >= 3; --x)
    {
        // Samples per column. Without a recording size is 0, so m is 0 too, and the test on m
        // below also keeps a null ring from being used.
        const int m = size / w;
        float level = 0.0f;
        if (m >= 1 && ring->getNumChannels() > 0 && ! ring->hasBeenCleared())
        {
            const int from = (int) ((juce::int64) size * x / w);
            double sum = 0.0;
            for (int i = from; i < juce::jmin (size, from + m); ++i)
                sum += (double) ring->getSample (0, i) * ring->getSample (0, i);
            const double rms = std::sqrt (sum / m);
            if (std::isnan (rms))
                break;
            // Loudness on a log scale: an rms of 1 gives 9 / 15 = 0.6 of the half height, and 1 /
            // 512 or less gives 0. Silence is taken apart because log2 of 0 is minus infinity.
            level = rms == 0.0 ? 0.0f : juce::jmax (0.0f, (float) ((std::log2 (rms) + 9.0) / 15.0));
        }
        // Brightness factor, 1 in the middle and falling towards both sides: in a view 200 wide, x
        // = 150 gives 1 - 50 * 2 / 200 = 0.5.
        const float b = 1.0f - (float) std::abs ((int) (x - w / 2)) * 2.0f / (float) w;
        gradient.addColour (1.0 - (double) x / w, c.withBrightness (0.8f * level + 0.2f).withRotatedHue ((1.0f - level) * 0.3f).withMultipliedBrightness (b));
        c = c.withMultipliedBrightness (b);
        outline.lineTo ((float) x, mid - level * mid);
    }
    outline.lineTo (0.0f, mid);
    auto shape = outline;
    // Flips the outline about the middle line, y becoming h - y, so that one pass over the samples
    // yields both halves of the filled shape.
    shape.addPath (outline, juce::AffineTransform::scale (1.0f, -1.0f).translated (0.0f, (float) h));
    g.setGradientFill (gradient);
    g.fillPath (shape);
    g.fillRect (0.0f, mid, (float) w, 1.0f);

    const auto bright = c.withBrightness (1.0f).withSaturation (0.5f);
    g.setGradientFill (juce::ColourGradient (bright, (float) w / 2.0f, mid, bright.withRotatedHue (0.15f).withMultipliedBrightness (0.4f), (float) w / 4.0f, (float) h, true));
    g.strokePath (outline, juce::PathStrokeType (1.5f));

    const int bar = processor->barLength();
    const float xs = sliceX (processor->sliceStart.load(), bar, (float) w);
    const float xe = sliceX (processor->sliceEnd.load(), bar, (float) w);
    if (h >= 5)
    {
        g.setColour (findColour (StyleSheet::outlineColourId));
        g.fillRect ((int) xs, 2, 1, h - 4);
        g.fillRect ((int) xe, 2, 1, h - 4);
    }
    g.setColour (findColour (StyleSheet::shadowColourId).withAlpha ((juce::uint8) 0xbf));
    // Shades what lies outside the slice. When the slice runs over the end of the bar its start is
    // right of its end, and the outside is then the single stretch between them.
    if (xs <= xe)
    {
        g.fillRect (0.0f, 0.0f, xs, (float) h);
        g.fillRect (xe, 0.0f, (float) w - xe, (float) h);
    }
    else
    {
        g.fillRect (xe, 0.0f, xs - xe, (float) h);
    }

    // The processor's barLength is at least 16, so neither the modulo nor the division meets a
    // zero.
    const float p = (float) std::fmod ((double) processor->readPosition.load(), (double) bar) / (float) bar;
    if (h >= 5)
    {
        g.setColour (findColour (StyleSheet::accentColourId));
        g.fillRect ((int) (p * (float) w), 2, 1, h - 4);
    }

    paintShine (g, this);
    paintFade (g, this);
    g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0x99));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("Input", juce::Rectangle<int> (4, 2, 50, 12), juce::Justification::centredLeft, true);
}

//==============================================================================
GlitchMachineUI::GlitchMachineUI (GlitchProcessor* p)
    : processor (p),
      lengthKnob (p->getControlParameter (GlitchProcessor::lengthIndex)),
      viewer (p),
      chanceEditor (&p->sequence),
      dryMeter (&p->dryNode, "Volume"),
      wetMeter (&p->wetNode, "Volume"),
      filterView (&p->filter),
      envelopeEditor (&p->envelope)
{
    addAndMakeVisible (viewer);
    addAndMakeVisible (chanceEditor);
    addAndMakeVisible (lengthKnob);
    chanceEditor.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    // Renames the processor's own parameter, not just a label: the "Dry" given in the
    // GlitchProcessor constructor reads "Thru" once an editor has been opened.
    processor->getControlParameter (GlitchProcessor::dryIndex)->setName ("Thru");
    dryMeter.addSliderParam (processor->getControlParameter (GlitchProcessor::dryIndex), true);
    processor->getControlParameter (GlitchProcessor::wetIndex)->setName ("Wet");
    wetMeter.addSliderParam (processor->getControlParameter (GlitchProcessor::wetIndex), true);
    addAndMakeVisible (dryMeter);
    addAndMakeVisible (wetMeter);
    addAndMakeVisible (filterView);
    filterView.refreshUI();

    // Without a modulator of this type lfoView stays null, and resized then leaves sliders 16 to
    // 18 without bounds.
    if (auto mod = processor->getFilterLfo())
        if (auto* lfo = dynamic_cast<WaveGenAutomator*> (mod.get()))
        {
            lfoView = std::make_unique<WaveGeneratorGraph> (lfo->generator);
            addAndMakeVisible (*lfoView);
            lfoView->refreshUI();
            lfoView->linkXY (processor, GlitchProcessor::filterLfoFreqIndex, GlitchProcessor::filterLfoAmpIndex);
        }

    // Even parameters shown elsewhere, such as the two volumes, get a slider here; skipping one
    // would shift the numbers used below. Those that resized never places keep empty bounds and do
    // not show.
    for (int i = 0; i < processor->getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new TW_Slider (processor->getControlParameter (i))));

    // Keys are parameter indices, which follow the order of the add calls in the GlitchProcessor
    // constructor: 7 is the reverse chance, 8 to 10 are pitch chance, shift and ramp.
    const std::pair<int, const char*> names[] = { { 1, "Thru" }, { 2, "Wet" }, { 8, "Chance" }, { 9, "Amount" }, { 10, "Ramp" }, { 7, "Reverse" }, { 17, "%" }, { 13, "Freq" }, { 14, "Res" }, { 16, "Freq" }, { 18, "Skew" } };
    for (auto [index, name] : names)
        if (auto* s = sliders[index])
        {
            s->setName (name);
            s->refreshLabel();
        }
    for (int i = 3; i <= 10; ++i)
        if (auto* s = sliders[i])
            s->forceKnob = true;

    addAndMakeVisible (envelopeEditor);
    setSize (720, 300);
}

GlitchMachineUI::~GlitchMachineUI()
{
    // Deletes the sliders while the other members still exist, last one first so that the
    // remaining ones need not move up.
    for (int i = sliders.size(); --i >= 0;)
        sliders.remove (i);
}

void GlitchMachineUI::paint (juce::Graphics& g)
{
    // The header takes the 10 pixels above the knobs and spans from the first to the last, so it
    // relies on the 20-pixel gap that resized leaves over the row.
    const auto heading = [&] (int first, int last, const char* text) {
        if (auto* a = sliders[first], *b = sliders[last]; a != nullptr && b != nullptr)
            paintHeader (g, this, text, juce::Rectangle<float> ((float) a->getX(), (float) a->getY() - 10.0f, (float) (b->getRight() - a->getX()), 10.0f));
    };
    heading (3, 6, "Grain");
    heading (8, 10, "Pitch Shift");
}

void GlitchMachineUI::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w < 50 || h < 50)
        return;

    dryMeter.setBounds (0, 0, 40, (int) (h * 0.67));
    wetMeter.setBounds (w - 40, 0, 40, (int) (h * 0.67));
    const int x0 = dryMeter.getWidth() + 4;
    // Two thirds of the width between the meters. At 720 wide, x0 is 44 and column is 632 * 2 / 3
    // = 421; the rest goes to the LFO, filter and envelope.
    const int column = (w - 2 * x0) * 2 / 3;
    viewer.setBounds (x0, 0, column, 2 * h / 9 - 4);
    chanceEditor.setBounds (x0, viewer.getBottom() + 4, column, (int) (h * 0.5));

    const int k = (column - 4) / 8;
    const int top = chanceEditor.getBottom() + 8 + 12;
    const auto place = [&] (int index, int x) {
        if (auto* s = sliders[index])
            s->setBounds (x, top, k, h - top);
    };
    for (int i = 0; i < 4; ++i)
        place (3 + i, x0 + i * k);
    const int x1 = 4 * k + 4 + x0;
    // "Reverse" is parameter 7 but stands last, outside the "Pitch Shift" heading, which ends at
    // knob 10.
    const int second[] = { 8, 9, 10, 7 };
    for (int i = 0; i < 4; ++i)
        place (second[i], x1 + i * k);

    const int xr = chanceEditor.getRight() + 4;
    const int wr = w - xr - 40 - 4;
    if (lfoView != nullptr)
    {
        lfoView->setBounds (xr + 15, 0, wr - 15, viewer.getHeight() - 15);
        const int half = lfoView->getWidth() / 2 - 2;
        sliders[16]->setBounds (lfoView->getX(), lfoView->getBottom(), half, 15);
        sliders[18]->setBounds (lfoView->getX() + half + 4, lfoView->getBottom(), half, 15);
        sliders[17]->setBounds (lfoView->getX() - 15, lfoView->getY(), 15, lfoView->getHeight());
    }
    // Both cases come to xr + 17, as the LFO graph itself starts at xr + 15, so the filter keeps
    // its place when there is no graph.
    const int filterX = (lfoView != nullptr ? lfoView->getX() : xr + 15) + 2;
    filterView.setBounds (filterX, chanceEditor.getY(), wr - 15, chanceEditor.getHeight() - 15);
    filterView.refreshUI();
    sliders[13]->setBounds (filterView.getX(), filterView.getBottom(), filterView.getWidth(), 15);
    sliders[14]->setBounds (filterView.getX() - 15, filterView.getY(), 15, filterView.getHeight());
    const int envTop = filterView.getBottom() + 15 + 4;
    envelopeEditor.setBounds (filterView.getX() - 15, envTop, wr, h - envTop);
}
