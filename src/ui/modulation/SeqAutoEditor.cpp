/*
 * Edits a step sequence by knobs bound straight to the automator's parameters and by a graph the
 * user draws in. A press or drag in the graph becomes a position and a value for the automator,
 * with its drawing flag raised until the release ends the stroke. A 50 ms timer repaints the
 * graph, which reads the curve back, so drawn, recorded and cleared steps show up the same way.
 * Editor and graph both hold the automator as a plain pointer, so it has to outlive them.
 */
#include "ui/modulation/SeqAutoEditor.h"
#include "parameters/SeqAutomator.h"
#include "ui/modulation/GraphPainting.h"
#include "ui/style/PanelPainting.h"

SeqAutoEditor::SeqAutoEditor (SeqAutomator* s)
    : AutoModEditor (s), seq (s), steps (&s->steps), shape (&s->shape), amount (&s->amount), dest (&s->dest),
      length (&s->length), skew (&s->skew), syncSlider (&s->sync), rangeSlider (&s->range), graph (s)
{
    addAndMakeVisible (graph);
    for (auto* c : { &length, &steps, &shape, &amount, &dest, &skew, &syncSlider, &rangeSlider })
        addAndMakeVisible (c);
    addAndMakeVisible (clearButton);
    clearButton.onClick = [this] { seq->curve.clear(); };
    // Listening to nested children as well brings presses on the knobs, the button and the graph
    // to mouseDown here, which drops the recorded flag.
    addMouseListener (this, true);
}

SeqAutoEditor::~SeqAutoEditor() { removeMouseListener (this); }

void SeqAutoEditor::paint (juce::Graphics&) { refreshColors(); }

void SeqAutoEditor::mouseDown (const juce::MouseEvent&) { seq->recorded = false; }

void SeqAutoEditor::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // The graph leaves 28 px for the knob row. At a height of 200 it is 172 px high, y is 176 and
    // the knobs are 20 px square; the lower limits keep a very small editor from getting negative
    // sizes.
    graph.setBounds (0, 0, getWidth(), juce::jmax (0, (int) ((H - 20.0f) - 8.0f)));
    const int y = graph.getBottom() + 4;
    const int s = juce::jmax (0, (int) (H - (float) y - 4.0f));
    const float sf = (float) s;
    // Knobs stand in pairs, 1.1 knob widths apart within a pair and wider between pairs. With s =
    // 20 they start at x = 0, 22, 70, 92, 130, 152, 192 and 214, while the clear button keeps to
    // the right edge.
    length.setBounds (0, y, s, s);
    steps.setBounds ((int) (1.1f * sf), y, s, s);
    dest.setBounds ((int) (3.0f * sf + 10.0f), y, s, s);
    amount.setBounds ((int) (4.1f * sf + 10.0f), y, s, s);
    shape.setBounds ((int) (6.0f * sf + 10.0f), y, s, s);
    skew.setBounds ((int) (7.1f * sf + 10.0f), y, s, s);
    syncSlider.setBounds ((int) (9.1f * sf + 10.0f), y, s, s);
    rangeSlider.setBounds ((int) (10.2f * sf + 10.0f), y, s, s);
    clearButton.setBounds ((int) (W - sf), y, s, s);
}

//==============================================================================
SeqAutoEditor::AutomationGraph::AutomationGraph (SeqAutomator* s) : seq (s) { startTimer (50); }

SeqAutoEditor::AutomationGraph::~AutomationGraph() { stopTimer(); }

void SeqAutoEditor::AutomationGraph::drawAt (juce::Point<float> position)
{
    const float w = (float) juce::jmax (1, getWidth()), h = (float) juce::jmax (1, getHeight());
    // In a graph of 200 x 100 px the point (50, 25) gives position 0.25 and value 0.5; the top
    // edge is 1 and the bottom edge -1. A drag can leave the graph, so both are clamped.
    const auto p = position.roundToInt().toFloat();
    const float where = juce::jlimit (0.0f, 1.0f, p.x / w);
    const float value = 2.0f * juce::jlimit (0.0f, 1.0f, 1.0f - p.y / h) - 1.0f;
    seq->drawing = true;
    seq->setAutomationData (where, value);
}

void SeqAutoEditor::AutomationGraph::mouseDown (const juce::MouseEvent& e) { drawAt (e.position); }

void SeqAutoEditor::AutomationGraph::mouseDrag (const juce::MouseEvent& e) { drawAt (e.position); }

void SeqAutoEditor::AutomationGraph::mouseUp (const juce::MouseEvent&)
{
    seq->drawing = false;
    seq->curve.endStroke();
}

double SeqAutoEditor::AutomationGraph::getPlayPosition() const
{
    // The play head publishes each block's transport whole; the sequence position wraps any
    // song position, negative ones included, into one pass.
    return seq->getSequencePosition (seq->playHead.getPositionInfo());
}

void SeqAutoEditor::AutomationGraph::paint (juce::Graphics& g)
{
    refreshColors();
    const int w = getWidth(), h = getHeight();
    const auto points = seq->curve.getPoints();
    auto v = [&points] (double p) { return StepCurve::valueIn (points, p); };

    // The curve is sampled every second pixel in value units, with y negated because screen y
    // grows downwards; paintAsGraph gets the range -1 to 1 to fit it.
    juce::Path curve;
    curve.startNewSubPath (0.0f, -v (0.0));
    for (int x = 2; x < w; x += 2)
        curve.lineTo ((float) x, -v ((double) x / (double) w));
    paintAsGraph (g, this, curve, { -1.0f, 1.0f }, 0.0f, 0.0f);

    if (seq->active.load() && seq->modType.load() != AutoMod::plainMod)
    {
        // The position is read once, so the dot's x and its value belong to the same moment.
        const double position = getPlayPosition();
        const float val = v (position);
        // The dot stays inside the edges: x runs from 4 to w - 4, and y from 8 for value 1 to h -
        // 8 for value -1.
        const juce::Point<float> centre ((float) position * ((float) w - 8.0f) + 4.0f,
                                         ((float) h - 16.0f) * (0.5f - 0.5f * val) + 8.0f);
        const bool recording = seq->recording.load();
        const auto colour = recording && seq->drawing.load() ? juce::Colours::red.withAlpha ((juce::uint8) 0xbf)
                            : recording                      ? juce::Colours::orangered.withAlpha ((juce::uint8) 0xa8)
                                                             : juce::Colours::orange.withAlpha ((juce::uint8) 0x8c);
        const auto dot = juce::Rectangle<float> (4.0f, 4.0f).withCentre (centre);
        g.setColour (colour);
        g.fillEllipse (dot);
        g.drawEllipse (dot, 1.0f);
    }

    // Without a positive step count the grid is skipped, which also avoids dividing by zero.
    const int n = (int) AutoMod::valueOf (seq->steps);
    if (isMouseOver() && n > 0)
    {
        const float cell = (float) w / (float) n;
        const int mouseX = getMouseXYRelative().x;
        for (int k = 0; k < n; ++k)
        {
            const float xk = (float) w * (float) k / (float) n;
            const float top = (float) h * (0.5f - 0.5f * v ((double) k / n));
            // The right edge is excluded, so one cell lights up at a time: with 4 steps over 200
            // px, a mouse at x = 50 is in cell 1 and not in cell 0.
            const bool under = xk <= (float) mouseX && (float) mouseX < xk + cell;
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (under ? 0x4c : 0x26)));
            g.fillRect (xk, top, cell, (float) h - top);
        }
    }

    paintShine (g, this);
    paintFade (g, this);
}
