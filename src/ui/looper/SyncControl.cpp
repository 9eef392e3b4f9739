/*
 * Builds the panel from parameters of one player and lays it out in three columns under a row of
 * two buttons. The sliders and buttons are bound to those parameters directly, while the measures
 * box goes through comboBoxChanged to the player. Changes of the sync lock come back through
 * changeListenerCallback, which enables or disables the tempo slider. The constructor needs a live
 * player; later calls check the weak references first.
 */
#include "ui/looper/SyncControl.h"
#include "engine/SamplePlayer.h"
#include "parameters/ParameterValueObject.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** The default a double-click returns to: the plain value v placed in the current range. */
void setDefaultTo (MidiParam& param, float v)
{
    // The default is stored as a fraction of the range: in a range of 0.5 to 2, a v of 1 becomes
    // 0.5 / 1.5, about 0.33. The range must not be empty, as its span is the divisor.
    auto& props = param.getValueObject()->getActiveProps();
    const auto& range = props.currentRange;
    props.defaultValue = (v - range.start) / (range.end - range.start);
}

/** A number as plain text: no trailing zeros, so 4.0 reads "4". */
juce::String plainNumber (float v)
{
    auto text = juce::String (v, 4);
    // Zeros are trimmed first and stop at the point, so "10.0000" becomes "10." and then "10",
    // keeping the zero that belongs to the number.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative such as -0.00001 rounds to "-0.0000" and is trimmed to "-0".
    return text == "-0" ? juce::String ("0") : text;
}

void captionSlider (TW_Slider& slider, const juce::String& caption)
{
    if (slider.getName() != caption)
    {
        slider.setName (caption);
        slider.refreshLabel();
    }
}
}   // namespace

SyncControl::SyncControl (SamplePlayer* p)
    : player (p),
      tempoSlider (&p->param (SamplePlayer::tempoParam)),
      pitchSlider (&p->param (SamplePlayer::pitchParam)),
      speedSlider (&p->param (SamplePlayer::speedParam)),
      resyncButton (&p->param (SamplePlayer::resyncParam)),
      syncLockButton (&p->param (SamplePlayer::syncLockParam)),
      syncLock (&p->param (SamplePlayer::syncLockParam))
{
    setName ("Tempo & Key");

    addAndMakeVisible (speedSlider);
    captionSlider (speedSlider, "Freq");

    addAndMakeVisible (pitchSlider);
    setDefaultTo (p->param (SamplePlayer::pitchParam), 0.0f);
    captionSlider (pitchSlider, "Pitch");

    addAndMakeVisible (tempoSlider);
    setDefaultTo (p->param (SamplePlayer::tempoParam), 1.0f);

    addAndMakeVisible (measuresBox);
    // Each item's id is its number of measures, which comboBoxChanged hands on as the length.
    for (int measures : { 1, 2, 3, 4, 6, 8, 12, 16 })
        measuresBox.addItem (juce::String (measures), measures);
    measuresBox.addListener (this);
    measuresBox.setTextWhenNothingSelected (plainNumber (p->valueOf (SamplePlayer::measureLengthParam)));
    // Id 0 means no selection, so the box shows the text set above, which can be a length that is
    // not in the list, such as 5.
    measuresBox.setSelectedId (0, juce::dontSendNotification);

    addAndMakeVisible (keyBox);
    // Ids must not be 0, so the offsets are shifted by 13: -12 gets 1, 0 gets 13 and +12 gets 25.
    for (int offset = 12; offset >= -12; --offset)
        keyBox.addItem (offset > 0 ? " +" + juce::String (offset) : " " + juce::String (offset), offset + 13);
    keyBox.addListener (this);
    keyBox.setTextWhenNothingSelected (plainNumber (p->valueOf (SamplePlayer::pitchParam)));
    keyBox.setSelectedId (0, juce::dontSendNotification);

    addAndMakeVisible (resyncButton);
    // Edge flag 2 joins the right side and flag 1, below, the left, matching the buttons' places
    // side by side in resized.
    resyncButton.setConnectedEdges (2);
    resyncButton.setTooltip ("Resync to master");

    addAndMakeVisible (syncLockButton);
    syncLockButton.setConnectedEdges (1);
    syncLockButton.setTooltip ("Always sync to master");

    // The lock may change later (MIDI, the host, the button); the tempo column follows it.
    syncLock->addChangeListener (this);
    // The listener only reports later changes, so the lock's present state is applied here.
    refreshTempoEnablement();
    setSize (180, 150);
}

SyncControl::~SyncControl()
{
    // The parameter may have been destroyed before this panel.
    if (syncLock != nullptr)
        syncLock->removeChangeListener (this);
}

void SyncControl::refreshTempoEnablement()
{
    auto* vo = syncLock != nullptr ? syncLock->getValueObject() : nullptr;
    // Without a lock to read, the tempo column stays enabled.
    tempoSlider.setEnabled (vo == nullptr || vo->value.load() == 0.0f);
}

void SyncControl::changeListenerCallback (juce::ChangeBroadcaster*) { refreshTempoEnablement(); }

void SyncControl::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (13.0f, juce::Font::italic));
    g.setColour (findColour (StyleSheet::outlineColourId));
    for (auto [box, caption] : { std::pair<juce::Component*, const char*> { &measuresBox, "measures" }, { &keyBox, "key" } })
        g.drawText (caption, box->getX(), box->getY() - 15, box->getWidth(), 15, juce::Justification::centred, true);
}

void SyncControl::resized()
{
    // At the initial 180 by 150 the columns are 60 wide, the sliders run from 22 to 110 and the
    // boxes from 130 to 150. The 20 pixel gap between them holds the 15 pixel captions that paint
    // draws above the boxes.
    const int w = getWidth(), h = getHeight();
    const int h2 = w / 2, t = w / 3;
    resyncButton.setBounds (0, 0, h2 * 7 / 10, 20);
    syncLockButton.setBounds (resyncButton.getRight(), 0, h2 * 3 / 10, 20);
    tempoSlider.setBounds (0, 22, t, h - 62);
    measuresBox.setBounds (0, tempoSlider.getBottom() + 20, t, 20);
    pitchSlider.setBounds (t, 22, t, h - 62);
    keyBox.setBounds (t, pitchSlider.getBottom() + 20, t, 20);
    speedSlider.setBounds (2 * t, 22, t, h - 62);
    repaint();
}

void SyncControl::comboBoxChanged (juce::ComboBox* box)
{
    // Id 0 is a cleared selection, not a length.
    if (box != &measuresBox || measuresBox.getSelectedId() == 0 || player == nullptr)
        return;
    player->setSyncedLength ((float) measuresBox.getSelectedId());
}

juce::String SyncControl::getTooltip()
{
    return "Speed & Pitch \nChange the tempo and pitch properties of the object here. You can also sync to master tempo and key";
}
