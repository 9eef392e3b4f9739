#include "BenchHelpers.h"
#include "parameters/ADSR_Generator.h"
#include "ui/modulation/ADSR_GenGraph.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/modulation/XY_Graph.h"

namespace
{
constexpr int graphWidth = 400, graphHeight = 200;

/** Paints the graph into an image once per iteration, as one display frame does. */
void paintFrames (benchmark::State& state, juce::Component& graph)
{
    graph.setBounds (0, 0, graphWidth, graphHeight);
    juce::Image image (juce::Image::ARGB, graphWidth, graphHeight, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        graph.paintEntireComponent (g, false);
    }
}

/** A picture like the effect pads': a filled curve across the graph. */
class CurveGraph : public XY_Graph
{
public:
    void refreshGraph() override
    {
        juce::Graphics g (graphImage);
        juce::Path curve;
        curve.startNewSubPath (0.0f, (float) getHeight());
        curve.quadraticTo ((float) getWidth() * 0.5f, 0.0f, (float) getWidth(), (float) getHeight());
        g.setColour (findColour (StyleSheet::accentColourId).withAlpha (0.5f));
        g.fillPath (curve);
    }
};
}   // namespace

// One frame of a running LFO's wave view: 400 wave lookups, the fitted area, two strokes and the shine.
static void BM_WaveGeneratorGraph_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    StyleSheet::installIfMissing();
    auto generator = std::make_shared<WaveGenerator>();
    generator->setWaveType (WaveGenerator::Triangle);
    generator->angleIncrement = 0.0005f;
    generator->currentAngle = 1.0f;
    WaveGeneratorGraph graph (generator);
    paintFrames (state, graph);
}
BENCHMARK (BM_WaveGeneratorGraph_Paint)->Unit (benchmark::kMillisecond);

// One frame of an envelope view in its decay, with the moving marker and the shine.
static void BM_ADSR_GenGraph_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    StyleSheet::installIfMissing();
    ADSR_Generator adsr;
    adsr.phase = ADSR_Generator::decay;
    adsr.phaseTimeMs = 100.0f;
    adsr.value = 0.7f;
    ADSR_GenGraph graph (&adsr);
    paintFrames (state, graph);
}
BENCHMARK (BM_ADSR_GenGraph_Paint)->Unit (benchmark::kMillisecond);

// One frame of an XY graph whose X parameter a modulator moves: picture, both handles, the line and the shine.
static void BM_XY_Graph_ModulatedHandle_Paint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    StyleSheet::installIfMissing();
    MidiParam x ("X", { 0.0f, 1.0f }), y ("Y", { 0.0f, 1.0f });
    x.updateValue (0.3f, false, 0.0);
    y.updateValue (0.6f, false, 0.0);
    x.getValueObject()->mod_scalars.add (0.5f);
    x.getValueObject()->modOffset = 0.3f;
    CurveGraph graph;
    graph.linkXY (&x, &y);
    paintFrames (state, graph);
}
BENCHMARK (BM_XY_Graph_ModulatedHandle_Paint)->Unit (benchmark::kMillisecond);
