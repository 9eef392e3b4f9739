/*
 * Turns two taps or a typed number into a tempo request, and shows the tempo that the play head
 * reports back. Both inputs are limited to the same range and end in setTempo, which leaves the
 * label alone; the timer writes the label once it reads a changed tempo. The time of the first tap
 * doubles as the armed flag: paint, the palette update and the stale-tap check all branch on it.
 * The same timer drops a first tap that gets no second one.
 */
#include "ui/frame/MetronomeWidget.h"

MetronomeWidget::MetronomeWidget()
    : DisplayTimer (static_cast<juce::Component&> (*this))
{
    addAndMakeVisible (tapButton);
    tapButton.setButtonText ("Tap");
    tapButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // Tap is no toggle: shown "on", its text keeps the colour given instead of fading into the body.
    tapButton.setToggleState (true, juce::dontSendNotification);
    colourTap (findColour (idleBodyId), findColour (10006));
    tapButton.addListener (this);

    addAndMakeVisible (display);
    display.startTimer (50);

    addAndMakeVisible (tempoLabel);
    tempoLabel.setText ("120", juce::dontSendNotification);
    tempoLabel.setEditable (true, false, false);
    tempoLabel.addListener (this);

    startTimer (50);
}

MetronomeWidget::~MetronomeWidget()
{
    tapButton.removeListener (this);
    tempoLabel.removeListener (this);
}

float MetronomeWidget::tempoForTapInterval (double intervalMs) noexcept
{
    // A gap of 500 ms gives 120 bpm. A gap of zero gives infinity, which the upper limit turns
    // into 300.
    const double bpm = 1.0 / (intervalMs / 60000.0);
    return (float) (bpm < 20.0 ? 20.0 : juce::jmin (300.0, bpm));
}

float MetronomeWidget::tempoForText (const juce::String& text) noexcept
{
    const auto bpm = (float) text.getDoubleValue();
    // Tested before the limits, because comparisons with NaN are false and the limiting below
    // would turn it into 300.
    if (std::isnan (bpm))
        return bpm;
    return bpm < 20.0f ? 20.0f : juce::jmin (300.0f, bpm);
}

void MetronomeWidget::setTempo (float bpm)
{
    sharedData->playHead.requestTempo ((double) bpm);
}

void MetronomeWidget::disarm()
{
    tapStartTime = 0.0;
    idleBodyId = 10001;
    colourTap (findColour (idleBodyId), findColour (10006));
}

void MetronomeWidget::colourTap (juce::Colour body, juce::Colour text)
{
    using TB = juce::TextButton;
    for (auto id : { TB::buttonColourId, TB::buttonOnColourId })
        tapButton.setColour (id, body);
    for (auto id : { TB::textColourOffId, TB::textColourOnId })
        tapButton.setColour (id, text);
    repaint();
}

void MetronomeWidget::lookAndFeelChanged()
{
    // An armed button keeps its gold and black; disarm reads the palette afresh, so the new
    // colours arrive then.
    if (tapStartTime == 0.0)
        colourTap (findColour (idleBodyId), findColour (10006));
}

void MetronomeWidget::tapAt (double now)
{
    if (tapStartTime == 0.0)
    {
        tapStartTime = now;
        colourTap (juce::Colours::gold, juce::Colours::black);
        return;
    }
    // The second tap closes the pair, so a third one arms again instead of measuring from the
    // second.
    setTempo (tempoForTapInterval (now - tapStartTime));
    disarm();
}

void MetronomeWidget::buttonClicked (juce::Button*)
{
    tapAt (juce::Time::getMillisecondCounterHiRes());
}

void MetronomeWidget::labelTextChanged (juce::Label*)
{
    const float bpm = tempoForText (tempoLabel.getText());
    if (! std::isnan (bpm))
        setTempo (bpm);
}

void MetronomeWidget::dropStaleTap (double now)
{
    // Two seconds between taps correspond to 30 bpm. A tap that comes after the drop counts as a
    // first tap again.
    if (tapStartTime != 0.0 && now - tapStartTime > 2000.0)
        disarm();
}

void MetronomeWidget::timerCallback()
{
    const auto position = sharedData->playHead.getPositionInfo();
    const auto bpm = position.getBpm();
    const double tempo = bpm.hasValue() ? *bpm : 120.0;
    // A reported tempo equal to the shown one leaves the label untouched, since setting its text
    // would close an editor the user is typing in.
    if (! (bpm.hasValue() && tempo == shownTempo))
    {
        shownTempo = tempo;
        // The fraction is cut off, not rounded: 128.7 shows as 128. Without a notification the
        // readout does not come back through labelTextChanged as a tempo request.
        tempoLabel.setText (juce::String ((juce::int64) tempo), juce::dontSendNotification);
    }
    dropStaleTap (juce::Time::getMillisecondCounterHiRes());
    showing.pauseWhileHidden (*this);
}

void MetronomeWidget::paint (juce::Graphics& g)
{
    g.fillAll (findColour (10000));
    if (tapStartTime != 0.0)
    {
        // The button's body fades towards its rim and would let a dark palette darken the
        // gold; armed, it sits on a plate of its own colour, so its black text reads on gold.
        const auto body = tapButton.getBounds().toFloat().reduced (1.0f);
        g.setColour (tapButton.findColour (juce::TextButton::buttonColourId));
        g.fillRoundedRectangle (body, (float) (tapButton.getHeight() / 3 - 2));
    }
    g.setColour (findColour (10001));
    g.drawRect (getLocalBounds(), 1);
    g.setFont (juce::Font (11.0f, juce::Font::italic));
    g.setColour (findColour (10006));
    g.drawText ("BPM", 3, 0, 25, getHeight(), juce::Justification::centredLeft, true);
}

void MetronomeWidget::resized()
{
    tapButton.setBounds (25, 2, 30, getHeight() - 4);
    tempoLabel.setBounds (tapButton.getRight(), 3, 40, getHeight() - 6);
    // The parts start at 25, 55 and 95, so a width reduced by 98 leaves 3 pixels free at the right
    // edge.
    display.setBounds (tempoLabel.getRight(), 4, getWidth() - 98, getHeight() - 8);
}
