#include "ui/style/ParameterEditor.h"
#include "parameters/ParameterReferencer.h"

ParameterEditor::ParameterEditor (MidiParam* p)
    : param (p)
{
    midiMapUI.param = p;

    rangeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 10, 10);
    if (p != nullptr)
    {
        const auto& props = p->getValueObject()->getActiveProps();
        const auto start = (double) props.fullRange.start;
        // A slider needs a non-empty range; a collapsed full range shows as one unit wide.
        const auto end = juce::jmax ((double) props.fullRange.end, start + 1.0);
        rangeSlider.setRange (start, end, 0.0);
        // Both at once: set one by one, the first would be held by the other's old position.
        rangeSlider.setMinAndMaxValues (props.currentRange.start, props.currentRange.end, juce::sendNotificationAsync);
    }
    rangeSlider.onValueChange = [this] {
        // The notification of the construction, and any other change not made by the user's
        // hand, leaves the parameter alone.
        if (pressesInside > 0)
            applyThumbs();
    };
    addAndMakeVisible (rangeSlider);

    learnButton.onClick = [this] { learnSelectedMessage(); };
    addAndMakeVisible (learnButton);
    addAndMakeVisible (midiMonitor);
    addAndMakeVisible (midiMapUI);

    // Presses on the children count as presses on the panel.
    addMouseListener (this, true);
    setSize (420, 400);
}

ParameterEditor::~ParameterEditor()
{
    removeMouseListener (this);
}

void ParameterEditor::resized()
{
    const auto w = getWidth();
    rangeSlider.setBounds (10, 10, 100, 20);
    learnButton.setBounds (10, 100, 60, 20);
    midiMonitor.setBounds (4, 120, w / 2 - 8, 200);
    midiMapUI.setBounds (w / 2, 120, w / 2 - 8, 200);
}

void ParameterEditor::mouseDown (const juce::MouseEvent&)
{
    ++pressesInside;
}

void ParameterEditor::mouseUp (const juce::MouseEvent& e)
{
    pressesInside = juce::jmax (0, pressesInside - 1);
    // The slider announces a dragged thumb asynchronously, so its last move may arrive after
    // the release: the thumbs' final places are applied here. Presses elsewhere leave the range.
    if (e.eventComponent == &rangeSlider)
        applyThumbs();
}

void ParameterEditor::applyThumbs()
{
    auto* p = param.get();
    const auto span = rangeSlider.getMaximum() - rangeSlider.getMinimum();
    if (p != nullptr && span > 0.0)
    {
        const auto fraction = [&] (double v) { return (float) ((v - rangeSlider.getMinimum()) / span); };
        const auto lo = juce::jlimit (0.0f, 0.99f, fraction (rangeSlider.getMinValue()));
        auto hi = juce::jlimit (0.1f, 1.0f, fraction (rangeSlider.getMaxValue()));
        if (hi <= lo)
            hi = lo + 0.01f;

        const auto a = p->convertFrom0to1 (lo), b = p->convertFrom0to1 (hi);
        if (b > a)
            p->setCurrentRange (a, b);
    }
    repaint();
}

void ParameterEditor::learnSelectedMessage()
{
    auto* p = param.get();
    const auto m = midiMonitor.selectedMessage;
    if (p == nullptr || ! (m.isController() || m.isNoteOnOrOff()))
        return;
    p->mapMidiCommand (MidiMessageParsed ({}, m, 0, MidiMessageParsed::getLearnedValue (m)));
    midiMapUI.repaint();
}

//==============================================================================
ParameterEditor::MidiMapUI::~MidiMapUI() = default;

namespace
{
bool sameKindAndNumber (const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    if (a.isController() && b.isController())
        return a.getControllerNumber() == b.getControllerNumber();
    return a.isNoteOnOrOff() && b.isNoteOnOrOff() && a.getNoteNumber() == b.getNoteNumber();
}
}   // namespace

void ParameterEditor::MidiMapUI::mouseDown (const juce::MouseEvent& e)
{
    auto* p = param.get();
    if (p == nullptr)
        return;
    const auto messages = p->getMessages();
    const auto row = juce::roundToInt (e.position.y) / rowHeight;
    if (! juce::isPositiveAndBelow (row, (int) messages.size()))
        return;

    const auto& clicked = messages[(size_t) row];
    const bool fine = ! clicked.fine;
    for (size_t i = 0; i < messages.size(); ++i)
        if (sameKindAndNumber (messages[i].message, clicked.message))
            p->setMessageFine ((int) i, fine);
    repaint();
}

void ParameterEditor::MidiMapUI::paint (juce::Graphics& g)
{
    g.fillAll (findColour (10034));
    auto* p = param.get();
    if (p == nullptr)
        return;
    const auto messages = p->getMessages();
    for (size_t i = 0; i < messages.size(); ++i)
    {
        g.setColour (messages[i].fine ? juce::Colours::green : juce::Colours::white);
        g.drawText (messages[i].message.getDescription(), 4, 2 + rowHeight * (int) i, getWidth() - 8, 20, juce::Justification::centredLeft, true);
    }
}
