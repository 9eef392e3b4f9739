// The equaliser graph's spectrum options panel.
#include "effects/eq/LumethEQAP.h"
#include "effects/eq/ParaFreqGraph.h"
#include "ui/style/PanelPainting.h"

namespace
{
/** The small spectrum drawn on the three colour buttons, filled by their colouring. */
std::unique_ptr<juce::DrawablePath> spectrumIcon (const juce::FillType& fill)
{
    juce::Path p;
    // Two peaks, at x = 3 and x = 7, rise from a base at y = 8; y grows downwards, so the smaller
    // value is the taller peak.
    const juce::Point<float> points[] = { { 1, 8 }, { 3, 0 }, { 5, 8 }, { 6, 8 }, { 7, 3 }, { 8, 8 }, { 12, 8 }, { 13, 10 } };
    p.startNewSubPath (0.0f, 10.0f);
    for (auto pt : points)
        p.lineTo (pt);
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (p);
    icon->setFill (fill);
    return icon;
}

// Choice 1 is the plain text colour, 0 a rainbow, and every other value the text colour with an
// orange middle. Both gradients run along x from 0 to 10 in the icon's own coordinates.
juce::FillType iconFill (int colourChoice, juce::Colour text)
{
    if (colourChoice == 1)
        return juce::FillType (text);
    juce::ColourGradient g;
    g.point1 = { 0.0f, 0.0f };
    g.point2 = { 10.0f, 0.0f };
    if (colourChoice == 0)
    {
        g.addColour (0.0, juce::Colours::red);
        // Each stop is also its hue rotation, so 0.2 lies a fifth of the way round the colour
        // wheel. Red at both ends closes the full turn.
        for (float stop : { 0.2f, 0.4f, 0.6f, 0.8f })
            g.addColour (stop, juce::Colours::red.withRotatedHue (stop));
        g.addColour (1.0, juce::Colours::red);
    }
    else
    {
        g.addColour (0.0, text);
        g.addColour (0.5, juce::Colours::orange);
        g.addColour (1.0, text);
    }
    return juce::FillType (g);
}
}   // namespace

ParaFreqGraph::FFT_Graph_Options::FFT_Graph_Options (LumethEQAP* equaliser) : eq (equaliser)
{
    const char* lengthNames[] = { "S", "M", "L" };
    const char* typeNames[] = { "Out", "In/Out", "Diff" };
    const char* colorNames[] = { "Spectrum", "Mono", "Highlight" };
    for (int k = 0; k < 3; ++k)
    {
        auto* l = lengthButtons.add (new juce::TextButton (lengthNames[k]));
        // k is captured by value because the callback runs long after this loop has ended. length
        // must be stored before applyLength, which reads it.
        l->onClick = [this, k] {
            length = k;
            applyLength();
            refreshUI();
        };
        auto* t = typeButtons.add (new juce::TextButton (typeNames[k]));
        t->onClick = [this, k] {
            display = k;
            // onChange is optional; without a receiver the choice is still stored and shown.
            if (onChange)
                onChange (display, color);
            refreshUI();
        };
        auto* c = colorButtons.add (new juce::DrawableButton (colorNames[k], juce::DrawableButton::ImageOnButtonBackground));
        // The button keeps its own copies of the drawable, so the temporary icon may be destroyed
        // at the end of this statement.
        c->setImages (spectrumIcon (iconFill (k, findColour (10006))).get());
        c->onClick = [this, k] {
            color = k;
            if (onChange)
                onChange (display, color);
            refreshUI();
        };
        for (juce::Button* b : { (juce::Button*) l, (juce::Button*) t, (juce::Button*) c })
            addAndMakeVisible (b);
    }
    refreshUI();
}

ParaFreqGraph::FFT_Graph_Options::~FFT_Graph_Options() = default;

// Choices other than 0 and 2 fall back to the middle length.
double ParaFreqGraph::FFT_Graph_Options::secondsFor (int lengthChoice) noexcept
{
    switch (lengthChoice)
    {
        case 0: return 0.05;
        case 2: return 0.25;
        default: return 0.1;
    }
}

void ParaFreqGraph::FFT_Graph_Options::applyLength()
{
    if (eq == nullptr)
        return;
    // The length is a time, so each analyser's resolution in samples follows its own rate: 0.25 s
    // at 48000 Hz gives 12000.
    for (auto* a : { &eq->inputAnalyser, &eq->outputAnalyser, &eq->comparisonAnalyser })
        a->setResolution ((int) (a->currentSampleRate * secondsFor (length)));
}

void ParaFreqGraph::FFT_Graph_Options::refreshUI()
{
    // Makes each row act as a radio group: exactly the button whose index equals the stored choice
    // is lit, and no notification is sent for the change.
    for (int k = 0; k < 3; ++k)
    {
        typeButtons[k]->setToggleState (display == k, juce::dontSendNotification);
        colorButtons[k]->setToggleState (color == k, juce::dontSendNotification);
        lengthButtons[k]->setToggleState (length == k, juce::dontSendNotification);
    }
}

void ParaFreqGraph::FFT_Graph_Options::resized()
{
    const float cw = (float) (getWidth() - 8) / 3.0f;
    // The height left after the 20 px title and 16 px of spacing is split into six: three button
    // rows, each with an equal gap above it. At a height of 156, rh is 20 and the rows start at
    // 40, 84 and 128.
    const float rh = (float) (getHeight() - 16 - 20) / 6.0f;
    float y = 20.0f + rh;
    // y is captured by reference, so each row is placed at the value y holds when place is called.
    const auto place = [&] (juce::Component& c, int k) { c.setBounds ((int) (4.0f + (float) k * cw), (int) y, (int) cw, (int) rh); };
    for (int k = 0; k < 3; ++k)
        place (*typeButtons[k], k);
    y = (float) typeButtons[0]->getBottom() + rh + 4.0f;
    for (int k = 0; k < 3; ++k)
        place (*colorButtons[k], k);
    y = (float) colorButtons[0]->getBottom() + rh + 4.0f;
    for (int k = 0; k < 3; ++k)
        place (*lengthButtons[k], k);
}

void ParaFreqGraph::FFT_Graph_Options::paint (juce::Graphics& g)
{
    paintLitPanel (g, *this, 1.0f);

    const int W = getWidth();
    g.setColour (findColour (10006));
    g.setFont (juce::Font (15.0f, juce::Font::italic));
    g.drawText ("Spectrum", 0, 0, W, 20, juce::Justification::centred, false);
    g.setColour (findColour (10006).withAlpha ((juce::uint8) 0xB2));
    g.setFont (juce::Font (13.0f, juce::Font::italic));
    // The headings hang on the first button of each row, so they follow whatever layout resized
    // has set.
    const std::pair<const char*, juce::Component*> headings[] = { { "type", typeButtons[0] }, { "color", colorButtons[0] }, { "length", lengthButtons[0] } };
    for (const auto& [text, row] : headings)
        g.drawText (text, 0, row->getY() - 15, W, 15, juce::Justification::centred, false);
}
