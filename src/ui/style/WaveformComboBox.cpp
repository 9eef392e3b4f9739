#include "ui/style/WaveformComboBox.h"
#include "ui/style/StyleSheet.h"

#include <array>

WaveformComboBox::WaveformComboBox()
    : TW_IconComboBox ("wave")
{
    // The generator renders its first tables as soon as it is made; their broadcast redraws the pictures.
    generator.addChangeListener (this);
}

WaveformComboBox::~WaveformComboBox()
{
    generator.removeChangeListener (this);
}

void WaveformComboBox::resized()
{
    TW_IconComboBox::resized();
    if (icons.isEmpty())
        redrawIcons();
    repaint();
}

void WaveformComboBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    redrawIcons();
}

void WaveformComboBox::redrawIcons()
{
    const auto w = getWidth(), h = getHeight();
    if (w == 0 || h == 0)
        return;

    icons.clear();
    ids.clear();

    // One and a half periods from three quarters of the period, positive values upwards.
    constexpr int length = WaveGenerator::tableLength;
    std::array<float, length> table {};
    juce::DrawablePath picture;
    picture.setStrokeFill (juce::Colours::lightgrey);
    picture.setFill (juce::Colours::lightgrey.withAlpha (0.0f));
    picture.setStrokeThickness (3.0f);
    for (int k = 0; k < WaveGenerator::numWaveTypes - 1; ++k)
    {
        generator.copyWaveTable (k, table.data());
        juce::Path path;
        for (int x = 0; x < w; ++x)
        {
            const auto i = (int) (0.75 * length + ((double) x / w) * 1.5 * length) % length;
            const juce::Point<float> point ((float) x, -(float) h * table[(size_t) i]);
            if (x == 0)
                path.startNewSubPath (point);
            path.lineTo (point);
        }
        picture.setPath (path);
        addIconItem (picture, k + 1);
    }

    // Noise has no stable table to show; the look and feel's random line stands for it.
    if (auto* sheet = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
    {
        juce::DrawablePath noise (sheet->noiseIcon);
        noise.setStrokeFill (juce::Colours::lightgrey);
        noise.setFill (juce::Colours::lightgrey.withAlpha (0.0f));
        noise.setStrokeThickness (1.5f);
        addIconItem (noise, WaveGenerator::numWaveTypes);
    }
    repaint();
}
