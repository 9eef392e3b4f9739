/*
 * Offers the modulator kinds as a grid of clickable tiles for an empty slot. The constructor
 * builds the tiles from one table; a click writes the chosen kind into the shared modulator and
 * raises its typeChanged flag, and nothing is replaced here.
 */
#include "ui/modulation/BlankAutoEditor.h"
#include "ui/modulation/ModulationViewKit.h"
#include "ui/style/StyleSheet.h"

BlankAutoEditor::BlankAutoEditor (AutoMod::Ptr m) : mod (std::move (m))
{
    static const std::pair<const char*, int> kinds[] = { { "meta", AutoMod::metaMod },
                                                         { "adsr", AutoMod::adsrMod },
                                                         { "lfo", AutoMod::lfoMod },
                                                         { "env fol", AutoMod::envelopeFollowerMod },
                                                         { "Seq", AutoMod::sequencerMod } };
    for (const auto& [name, kind] : kinds)
    {
        auto* tile = tiles.add (new AutoTypeSelect (name, kind));
        // The binding is copied into k because C++17 lambdas cannot capture structured bindings
        // directly. The kind is stored before typeChanged is raised, so code that sees the flag
        // finds the new kind; the flag is raised even if the slot already had that kind.
        tile->onClick = [this, k = kind] {
            if (mod == nullptr)
                return;
            if (mod->modType.load() != k)
                mod->modType = k;
            mod->typeChanged = true;
        };
        addAndMakeVisible (tile);
    }
}

BlankAutoEditor::~BlankAutoEditor() = default;

void BlankAutoEditor::resized()
{
    // Three columns of 70 px centred on the width: at W = 300 they start at 45, 115 and 185, and
    // tile 3 opens the second row at x = 45, y = 80.
    const int W = getWidth();
    for (int k = 0; k < tiles.size(); ++k)
        tiles.getUnchecked (k)->setBounds (W / 2 - 105 + 70 * (k % 3), 10 + 70 * (k / 3), 70, 70);
}

BlankAutoEditor::AutoTypeSelect::AutoTypeSelect (const juce::String& name, int k) : juce::TextButton (name), kind (k)
{
    icon.setPath (modkit::iconForKind (kind));
    icon.setStrokeFill (juce::Colours::white);
    icon.setStrokeThickness (1.5f);
    icon.setFill (juce::Colours::transparentBlack);
}

void BlankAutoEditor::AutoTypeSelect::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (findColour (StyleSheet::widgetColourId));
    g.fillRect (2, 2, juce::jmax (0, w - 4), juce::jmax (0, h - 4));
    g.setColour (findColour (10006));
    g.drawText (getButtonText().toUpperCase(), 0, 0, w, h / 3, juce::Justification::centred, true);

    // At 70 x 70 the caption takes the top 23 px and the box is 58 x 35 from y = 29, 6 px clear of
    // the edges. The lower limit of 0 keeps tiny tiles from getting a negative size.
    const juce::Rectangle<int> box (6, h / 3 + 6, juce::jmax (w - 12, 0), juce::jmax (h - h / 3 - 12, 0));
    if (! box.isEmpty())
    {
        g.setColour (juce::Colours::darkgrey);
        g.fillRect (box);
        icon.drawWithin (g, box.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    if (isMouseOver())
    {
        g.setColour (findColour (10005));
        g.drawRect (0, 0, w, h, 1);
    }
}
