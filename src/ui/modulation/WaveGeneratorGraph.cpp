#include "ui/modulation/WaveGeneratorGraph.h"

WaveGeneratorGraph::WaveGeneratorGraph (std::shared_ptr<WaveGenerator> g) : generator (std::move (g))
{
    addAndMakeVisible (waveSelector);
    waveSelector.addChangeListener (this);
    refreshUI();
}

WaveGeneratorGraph::~WaveGeneratorGraph() { waveSelector.removeChangeListener (this); }

void WaveGeneratorGraph::refreshUI()
{
    if (generator == nullptr)
        return;
    const int type = generator->waveType.load();
    if (type == shownType)
        return;
    shownType = type;
    waveSelector.selectedIndex = type;
    waveSelector.repaint();
    repaint();
}

void WaveGeneratorGraph::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (generator != nullptr && waveSelector.selectedIndex != generator->waveType.load())
        generator->setWaveType (waveSelector.selectedIndex);
    refreshUI();
}

void WaveGeneratorGraph::resized()
{
    waveSelector.setBounds (2, 2, juce::jmin (60, getWidth() / 4), juce::jmin (24, getHeight() / 4));
}

void WaveGeneratorGraph::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15181c));
    if (generator == nullptr || getWidth() < 2)
        return;

    // One cycle across the width, at the generator's own scale.
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Path wave;
    for (int x = 0; x < getWidth(); ++x)
    {
        const float angle = juce::MathConstants<float>::twoPi * (float) x / w;
        const float y = h * 0.5f - generator->getValueAt (angle) * h * 0.4f;
        if (x == 0)
            wave.startNewSubPath (0.0f, y);
        else
            wave.lineTo ((float) x, y);
    }
    g.setColour (isEnabled() ? juce::Colours::lightgreen : juce::Colours::grey);
    g.strokePath (wave, juce::PathStrokeType (1.5f));
}
