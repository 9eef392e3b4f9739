/*
 * Builds and lays out the controls of one player's strip. The constructor ties each button to the
 * player or to one of its parameters, then registers for the player's change messages. Each
 * message repaints the record and stack buttons and runs the layout again. The player is held
 * weakly and may go first, so later uses check it, but the constructor needs a real one.
 */
#include "ui/looper/SamplePlayerUI.h"
#include "engine/SamplePlayer.h"
#include "library/PresetSavePanel.h"
#include "parameters/ParameterValueObject.h"
#include "ui/frame/Screen.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"

void SamplePlayerUI::setUpHeldButton (MidiParam& param)
{
    param.triggerMode = 2;
    // The full range and the current range are both set to 0..1, so neither keeps bounds from an
    // earlier setup.
    auto& props = param.getValueObject()->getActiveProps();
    props.fullRange.start = props.currentRange.start = 0.0f;
    props.fullRange.end = props.currentRange.end = 1.0f;
    param.setRange (0.0f, 1.0f);
    param.getValueObject()->integersOnly = true;
}

SamplePlayerUI::SamplePlayerUI (SamplePlayer* p) : player (p), waveform (p), launchButton (p)
{
    modeToggle.setPlayer (p);
    modeToggle.setTooltip ("Play mode\nIndicates the current play mode: Track, Sample, Loop or Drum");
    modeToggle.setRepaintsOnMouseActivity (true);
    modeToggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    setName ("Transport");
    setRepaintsOnMouseActivity (true);

    addAndMakeVisible (waveform);
    addAndMakeVisible (launchButton);
    launchButton.setTooltip ("Launch the current default action on the player");

    stopButton = std::make_unique<StopButton> (p);
    addAndMakeVisible (*stopButton);
    setUpHeldButton (p->param (SamplePlayer::stopParam));
    stopButton->setTooltip ("Stop");

    playButton = std::make_unique<PlayButton> (p);
    addAndMakeVisible (*playButton);
    playButton->setTooltip ("Play");

    // This button and the stack button are bound straight to a parameter, while play and stop have
    // classes of their own that take the player.
    recordButton = std::make_unique<TW_Button> (&p->param (SamplePlayer::recordParam));
    addAndMakeVisible (*recordButton);
    recordButton->setTooltip ("Record");

    stackButton = std::make_unique<TW_Button> (&p->param (SamplePlayer::stackParam));
    addAndMakeVisible (*stackButton);
    stackButton->setTooltip ("Stack - record new audio layer");

    addAndMakeVisible (modeToggle);

    auto& style = StyleSheet::installIfMissing();
    addAndMakeVisible (savePresetButton);
    savePresetButton.addListener (this);
    savePresetButton.setImages (&style.folderPlusIcon, nullptr, nullptr, nullptr, &style.folderPlusIcon);
    savePresetButton.setTooltip ("save preset");
    savePresetButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // Has to follow addAndMakeVisible(), which would show the button again.
    savePresetButton.setVisible (false);

    p->addChangeListener (this);
    // Setting the size runs resized(), which dereferences the four small buttons, so it must come
    // after they are created.
    setSize (300, 180);
}

SamplePlayerUI::~SamplePlayerUI()
{
    // The broadcaster keeps a plain pointer to its listener, so a player that outlives the strip
    // must be told to drop it.
    if (player != nullptr)
        player->removeChangeListener (this);
}

void SamplePlayerUI::buttonClicked (juce::Button* button)
{
    if (button != &savePresetButton || player == nullptr)
        return;
    auto* window = new SettingsWindow ("Save Preset", new PresetSavePanel (player.get()), 1.25f);
    new Screen (window, nullptr);
}

void SamplePlayerUI::paint (juce::Graphics& g)
{
    // The selector reads "mode" itself; a caption above it would say it twice.
    juce::ignoreUnused (g);
    refreshColors();
}

void SamplePlayerUI::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w >= 100)
    {
        waveform.setVisible (true);
        // At the initial 300 x 180 the waveform takes 300 x 100 at the top and the mode selector
        // 75 x 36 at (225, 134).
        waveform.setBounds (0, 0, w, h / 2 + 10);
        modeToggle.setBounds (3 * w / 4, 4 * h / 5 - 10, w / 4, h / 5);
    }
    else
    {
        waveform.setVisible (false);
    }

    launchButton.setVisible (true);
    // A square of a third of the height in the bottom left corner. At 180 high it is 60 wide, so
    // the small buttons start at x = 60, in two rows at y = 134 and y = 154.
    launchButton.setBounds (0, 2 * h / 3, h / 3, h / 3);
    const int buttonsX = launchButton.getRight();
    playButton->setBounds (buttonsX, 4 * h / 5 - 10, 20, 20);
    stopButton->setBounds (playButton->getRight(), 4 * h / 5 - 10, 20, 20);
    recordButton->setBounds (buttonsX, 4 * h / 5 + 10, 20, 20);
    stackButton->setBounds (recordButton->getRight(), 4 * h / 5 + 10, 20, 20);
    for (auto* b : { (juce::Component*) playButton.get(), (juce::Component*) stopButton.get(), (juce::Component*) recordButton.get(),
                     (juce::Component*) stackButton.get() })
        b->setVisible (true);
}

juce::String SamplePlayerUI::getTooltip()
{
    return "Sampler \nthe basic building block of sets, this is a sample player capable of playing one-shots, loops and tracks";
}

void SamplePlayerUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    recordButton->repaint();
    stackButton->repaint();
    resized();
}
