/*
 * Drives the plug-in's automation recording from a small strip of controls. A click on the record
 * button reaches setRecording, which writes the plug-in's recording flag and, when switching off,
 * also ends the sequencers still recording; the clear button removes recorded sequencers from the
 * same modulator array. Apart from those clicks, the record button polls the first step
 * sequencer's transport on a timer and draws it as a ring. With a null plug-in the strip still
 * builds, but recording and clearing do nothing.
 */
#include "ui/modulation/AutomationRecorder.h"
#include "framework/InternalPlugin.h"
#include "parameters/SeqAutomator.h"
#include "ui/frame/AP_Layout.h"
#include "ui/style/KeyChanged.h"
#include "ui/style/StyleSheet.h"

namespace
{
void nameSlider (TW_Slider& slider, const juce::String& name)
{
    // An unchanged name skips the label refresh.
    if (slider.getName() != name)
    {
        slider.setName (name);
        slider.refreshLabel();
    }
}
}   // namespace

AutomationRecorder::AutomationRecorder (InternalPlugin* p)
    : plugin (p),
      lengthSlider (p != nullptr ? &p->placeholderBeatParam : nullptr),
      syncSlider (p != nullptr ? &p->placeholderSwitchParam : nullptr),
      recButton (p)
{
    clearButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    clearButton.onClick = [this] { clearRecorded(); };
    addAndMakeVisible (clearButton);

    nameSlider (lengthSlider, "Len");
    nameSlider (syncSlider, "sync");
    addAndMakeVisible (lengthSlider);
    addAndMakeVisible (syncSlider);

    if (auto* style = StyleSheet::getDefault())
        viewButton.setImages (&style->zoomInIcon);
    // The frame is looked up at each click, because the strip has no parent yet while it is being
    // constructed; outside an AP_Layout the click does nothing.
    viewButton.onClick = [this] {
        if (auto* frame = findParentComponentOfClass<AP_Layout>())
            frame->showAutomation (nullptr, -1);
    };
    addAndMakeVisible (viewButton);

    // The button flips its own toggle state before onClick runs, so getToggleState already gives
    // the state the user asked for.
    recButton.onClick = [this] { setRecording (recButton.getToggleState()); };
    addAndMakeVisible (recButton);
}

AutomationRecorder::~AutomationRecorder() = default;

void AutomationRecorder::setRecording (bool shouldRecord)
{
    if (plugin == nullptr)
        return;
    // Switching on needs only this flag; switching off clears it first and then ends the
    // sequencers one by one.
    plugin->recordingAutomation = shouldRecord;
    if (shouldRecord)
        return;

    // Each slot is read under the array's lock; the sequencer's own fields are atomics.
    for (int i = 0; i < plugin->mods.size(); ++i)
        if (auto* seq = dynamic_cast<SeqAutomator*> (plugin->mods.getMod (i).get()))
            if (seq->recording.load())
                seq->stopRecording();
}

void AutomationRecorder::clearRecorded()
{
    if (plugin == nullptr)
        return;
    // Counting down keeps the indices still to visit valid when a removal closes the gap: with
    // recorded sequencers at 1 and 2, removing 2 leaves 1 where it was, while counting up would
    // move 2 into slot 1 and step past it.
    for (int i = plugin->mods.size() - 1; i >= 0; --i)
    {
        auto mod = plugin->mods.getMod (i);
        auto* seq = dynamic_cast<SeqAutomator*> (mod.get());
        if (seq == nullptr)
            continue;
        if (seq->recorded.load())
            plugin->removeMod (i);
        plugin->sendChangeMessage();
    }
}

void AutomationRecorder::resized()
{
    const int W = getWidth(), H = getHeight();
    if (W >= H)
    {
        // Squares in a row with 1 px above and below: a height of 30 gives s = 28, with the
        // buttons at x = 12 and 40 and the sliders at 69 and 98.
        const int s = juce::jmax (0, H - 2);
        recButton.setBounds (12, 1, s, s);
        clearButton.setBounds (recButton.getRight(), 1, s, s);
        lengthSlider.setBounds (clearButton.getRight() + 1, 1, s, s);
        syncSlider.setBounds (lengthSlider.getRight() + 1, 1, s, s);
    }
    else
    {
        // A strip taller than wide becomes a two by two grid, buttons above sliders.
        const int s = H / 2;
        recButton.setBounds (0, 0, s, s);
        clearButton.setBounds (s, 0, s, s);
        lengthSlider.setBounds (0, s, s, s);
        syncSlider.setBounds (s, s, s, s);
    }
}

//==============================================================================
AutomationRecorder::RecButton::RecButton (InternalPlugin* p)
    : juce::DrawableButton ("Rec", juce::DrawableButton::ImageOnButtonBackground),
      DisplayTimer (static_cast<juce::Component&> (*this)),
      plugin (p)
{
    setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    setClickingTogglesState (true);
    if (auto* sheet = StyleSheet::getDefault())
        setImages (&sheet->recordIcon, nullptr, nullptr, nullptr, &sheet->recordOnIcon);
    startTimer (100);
}

AutomationRecorder::RecButton::~RecButton() { stopTimer(); }

std::optional<double> AutomationRecorder::RecButton::getRingFraction() const
{
    if (plugin == nullptr)
        return std::nullopt;
    for (int i = 0; i < plugin->mods.size(); ++i)
    {
        auto mod = plugin->mods.getMod (i);
        if (mod == nullptr || mod->modType.load() != AutoMod::sequencerMod)
            continue;
        // The play head publishes each block's transport whole, so this copy is consistent.
        const auto info = mod->playHead.getPositionInfo();
        // A quarter of the position counts turns of four quarter notes, and dropping the whole
        // turns leaves the current one: 6 gives 1.5, then 0.5, half a ring. trunc keeps the sign,
        // so -1 gives -0.25; a missing position counts as 0.
        const double q = info.getPpqPosition().orFallback (0.0) * 0.25;
        return q - std::trunc (q);
    }
    return std::nullopt;
}

void AutomationRecorder::RecButton::timerCallback()
{
    // The flag is part of the key because paint picks the colour from it: switching recording
    // while the transport stands still must also repaint.
    if (keyChanged (shownRing, { getRingFraction(), plugin != nullptr && plugin->recordingAutomation.load() }))
        repaint();
}

void AutomationRecorder::RecButton::paint (juce::Graphics& g)
{
    juce::DrawableButton::paint (g);
    const auto f = getRingFraction();
    if (! f.has_value() || plugin == nullptr)
        return;

    const auto area = getLocalBounds().toFloat();
    juce::Path ring;
    // The angle runs clockwise from the top, so a negative fraction draws the ring anticlockwise.
    // The inner 0.66 of the radius stays open for the icon.
    ring.addPieSegment (area, 0.0f, juce::MathConstants<float>::twoPi * (float) *f, 0.66f);
    const bool recording = plugin->recordingAutomation.load();
    g.setColour (recording ? juce::Colours::orange.withBrightness (0.4f + 0.4f * (float) *f)
                           : juce::Colours::grey.withBrightness (0.4f));
    g.fillPath (ring);
}
