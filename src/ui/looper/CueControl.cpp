/*
 * Shows one player's cue strip with a row of parameter buttons below it. Everything runs through
 * setSamplePlayer(): the constructor calls it for the first player and the timer for a newly
 * focused one, and it moves the listener, the strip and the buttons over together.
 */
#include "ui/looper/CueControl.h"
#include "engine/SamplePlayer.h"

CueControl::CueControl (SamplePlayer* p)
    : DisplayTimer (static_cast<juce::Component&> (*this))
{
    setName ("Sampler Cues");
    // Built without a player before setSize(), whose resized() already places the strip.
    cueStrip = std::make_unique<CueWaveform> (nullptr);
    addAndMakeVisible (*cueStrip);
    startTimer (100);
    setSize (350, 150);
    setSamplePlayer (p);
}

CueControl::~CueControl()
{
    stopTimer();
    if (player != nullptr)
        player->removeChangeListener (this);
    cueStrip.reset();
    clearButtons.clear();
    cueButtons.clear();
}

void CueControl::setSamplePlayer (SamplePlayer* p)
{
    if (p == nullptr || p == player.get())
        return;

    if (player != nullptr)
        player->removeChangeListener (this);
    player = p;
    p->addChangeListener (this);
    cueStrip->setSamplePlayer (p);

    // Each button is bound to a parameter of one player, so a new player needs new buttons.
    clearButtons.clear();
    cueButtons.clear();
    for (int i = 0; i < SamplePlayer::numCues; ++i)
    {
        auto* cue = cueButtons.add (new TW_Button (&p->param (SamplePlayer::firstCueParam + i)));
        auto* clear = clearButtons.add (new TW_Button (&p->param (SamplePlayer::firstClearCueParam + i)));
        for (auto* b : { cue, clear })
        {
            addAndMakeVisible (b);
            b->setConnectedEdges (3);
            b->getProperties().set ("square", true);
        }
    }
    resized();
}

juce::String CueControl::getTooltip() { return "Sampler Cues \nHot cues for this sampler, for beat juggling"; }

void CueControl::timerCallback()
{
    // The focus is looked up only when this player has lost it; if no sampler is found, the panel
    // stays as it is.
    if (player == nullptr || player->isFocused())
        return;
    // The engine names the sampler on the message thread; it may have gone since.
    if (auto* focused = dynamic_cast<SamplePlayer*> (SamplePlayer::gFocusedSampler.get()))
        setSamplePlayer (focused);
}

void CueControl::paint (juce::Graphics&) { refreshColors(); }

void CueControl::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 350 x 150 the strip is 100 high and s is 43.75: the second cue button starts at x 43 and
    // its clear button at 65, both 21 wide, 46 high, at y 104.
    cueStrip->setBounds (0, 0, w, 2 * h / 3);
    const float s = (float) w * 0.125f;
    for (int i = 0; i < cueButtons.size(); ++i)
    {
        cueButtons[i]->setBounds ((int) ((float) i * s), 2 * h / 3 + 4, (int) (s / 2.0f), h / 3 - 4);
        clearButtons[i]->setBounds ((int) ((float) i * s + s / 2.0f), 2 * h / 3 + 4, (int) (s / 2.0f), h / 3 - 4);
    }
}
