/*
 * Draws a generator's wave as a window that follows its phase, and lets the user change the wave
 * type. A choice in the selector goes to the generator, whose change message then comes back to
 * update the selector and repaint. Between such messages frameChanged compares the values a frame
 * depends on, and a paint in the base class calls refreshGraph, which samples the wave through
 * makeWavePath and strokes it. The generator is shared and may be null, so each path tests for it
 * or for the points it yields.
 */
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/modulation/GraphPainting.h"
#include "ui/style/StyleSheet.h"

#include <cmath>

// The base gets no plug-in, so the graph has no X or Y parameter until linkXY is called.
WaveGeneratorGraph::WaveGeneratorGraph (std::shared_ptr<WaveGenerator> generator)
    : XY_Graph (nullptr, -1, -1), waveGen (std::move (generator))
{
    waveSelector.setName ("wave");
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    if (waveGen != nullptr)
        waveGen->addChangeListener (this);
    refreshUI();
    // Added hidden; mouseEnter shows it.
    addChildComponent (waveSelector);
    waveSelector.addChangeListener (this);
    // The selector's exits reach the graph too, so leaving the graph across the selector hides it.
    waveSelector.addMouseListener (this, false);
}

WaveGeneratorGraph::~WaveGeneratorGraph()
{
    waveSelector.removeMouseListener (this);
    waveSelector.removeChangeListener (this);
    // The generator is shared and can live on after the graph, so it must not keep a listener that
    // is gone.
    if (waveGen != nullptr)
        waveGen->removeChangeListener (this);
}

void WaveGeneratorGraph::refreshUI()
{
    if (waveGen == nullptr)
        return;
    const int type = waveGen->waveType.load();
    // The comparison saves a repaint of the selector when it already shows the right type.
    if (waveSelector.selectedIndex != type)
    {
        waveSelector.selectedIndex = type;
        waveSelector.repaint();
    }
}

void WaveGeneratorGraph::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (waveGen == nullptr)
        return;
    // A selection equal to the generator's type is ignored, so bringing the selector in line
    // cannot start another render.
    if (source == &waveSelector)
    {
        // The generator renders a new table for the type and announces it when done.
        if (waveGen->waveType.load() != waveSelector.selectedIndex)
            waveGen->setWaveType (waveSelector.selectedIndex);
        return;
    }
    // A new table is in: the drawn wave changes although no value the frames watch did.
    refreshUI();
    repaint();
}

bool WaveGeneratorGraph::frameChanged()
{
    // The debug frame-rate readout changes with every frame.
    if (sharedData->debugMode.load())
        return true;
    const auto* gen = waveGen.get();
    if (gen == nullptr)
        return keyChanged (drawnFrame, { handleKey(), 0.0f, 0.0f, -1, 0.0f });
    // The offset belongs to the key because getVisibleRange chooses the vertical range by it.
    return keyChanged (drawnFrame, { handleKey(), gen->currentAngle.load(), gen->angleIncrement.load(), gen->waveType.load(),
                                     gen->offset.load() });
}

//==============================================================================
juce::Path WaveGeneratorGraph::makeWavePath() const
{
    juce::Path path;
    const int n = pointCount;
    if (waveGen == nullptr || n < 2)
        return path;

    // Read once: the audio thread moves them while we sample.
    const float increment = waveGen->angleIncrement.load();
    const float phase = waveGen->currentAngle.load();
    // Neighbouring points lie about 100 increments apart. With 200 points and an increment of
    // 0.001 the window spans 20 radians, a little over three cycles, and starting half a span
    // early puts the current phase in the middle.
    const float span = (float) n * increment * 100.0f;
    const float start = phase - span * 0.5f;

    float scale = 1.0f;
    if (auto* y = yParam.get())
    {
        const auto* vo = y->getValueObject();
        // The value is clamped into its range before conversion: 5 in a linear range of 0 to 10
        // draws the wave at half height. A parameter without a value object gives a flat line.
        scale = vo != nullptr ? vo->getActiveProps().currentRange.convertTo0to1 (
                    juce::jlimit (vo->getActiveProps().currentRange.start, vo->getActiveProps().currentRange.end, vo->value.load()))
                              : 0.0f;
    }

    // A path stores three numbers for a point: a marker and two coordinates.
    path.preallocateSpace (3 * n);
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    for (int i = 0; i < n; ++i)
    {
        const float p = ((float) i / (float) (n - 1)) * span + start;
        // fmod keeps the sign, and the window often starts below zero: -9 gives about -2.72, which
        // the next step lifts to about 3.57, inside one cycle.
        float wrapped = std::fmod (p, twoPi);
        if (wrapped < 0.0f)
            wrapped += twoPi;
        const float v = -waveGen->getValueAt (wrapped) * scale;
        if (i == 0)
            path.startNewSubPath (0.0f, v);
        else
            path.lineTo ((float) i, v);
    }
    return path;
}

juce::Range<float> WaveGeneratorGraph::getVisibleRange() const
{
    // The range is in drawn, negated units, so -1.2 to 0.2 shows values from 1.2 down to -0.2.
    const bool unipolar = waveGen != nullptr && waveGen->offset.load() == 1.0f;
    return unipolar ? juce::Range<float> (-1.2f, 0.2f) : juce::Range<float> (-1.2f, 1.2f);
}

void WaveGeneratorGraph::refreshGraph()
{
    refreshColors();
    if (waveGen == nullptr)
        return;

    auto path = makeWavePath();
    juce::Graphics g (graphImage);
    const auto transform = paintAsGraph (g, this, path, getVisibleRange(), 0.0f, 0.0f);
    // An identity transform would leave the wave in value units, a pixel or so high, so the second
    // stroke is skipped.
    if (g.getClipBounds().isEmpty() || ! hasDrawableSegment (path) || transform.isIdentity())
        return;

    // Played phases brighten towards the centre line; those to come are darkened and fade out.
    const float w = (float) getWidth();
    // The stops at 0.5 and 0.501 almost coincide, which makes a sharp change from accent to black
    // at the centre while both outer ends fade to nothing.
    juce::ColourGradient lit (juce::Colours::transparentBlack, 0.0f, 0.0f, juce::Colours::transparentBlack, w, 0.0f, false);
    lit.addColour (0.5, findColour (StyleSheet::accentColourId));
    lit.addColour (0.501, juce::Colours::black.withAlpha ((juce::uint8) 0xBF));
    path.applyTransform (transform);
    g.setGradientFill (lit);
    g.strokePath (path, juce::PathStrokeType (1.75f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void WaveGeneratorGraph::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 10 || h <= 10)
        return;
    if (w > 40)
        rescaleImageToSize();
    // Until a resize gets this far pointCount is 0 and makeWavePath returns an empty path.
    pointCount = w;
    waveSelector.setBounds (w - 32, 2, 30, 17);
}

//==============================================================================
bool WaveGeneratorGraph::isPointerOverGraph (const juce::MouseEvent& e)
{
    // Moving from the graph onto the selector sends an exit too, but the position is still inside
    // the bounds, so the selector stays visible.
    return isMouseOver (true) || getLocalBounds().toFloat().contains (e.getEventRelativeTo (this).position);
}

void WaveGeneratorGraph::mouseEnter (const juce::MouseEvent& e)
{
    waveSelector.setVisible (true);
    XY_Graph::mouseEnter (e);
}

void WaveGeneratorGraph::mouseExit (const juce::MouseEvent& e)
{
    if (! isPointerOverGraph (e))
        waveSelector.setVisible (false);
    XY_Graph::mouseExit (e);
}

// Presses on the selector reach the graph as its mouse listener; only the graph's own move the handle.
void WaveGeneratorGraph::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        XY_Graph::mouseDown (e);
}

void WaveGeneratorGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        XY_Graph::mouseDrag (e);
}

// Down, drag and up use the same test, so a gesture begun by the graph's own press is also ended
// by its own release.
void WaveGeneratorGraph::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        XY_Graph::mouseUp (e);
}
