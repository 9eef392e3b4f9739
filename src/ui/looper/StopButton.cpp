/*
 * Listens to its player from construction to destruction, and paints as "on" both while the player
 * is stopped and once it has gone.
 */
#include "ui/looper/StopButton.h"
#include "engine/SamplePlayer.h"
#include "ui/looper/PlayButton.h"

StopButton::StopButton (SamplePlayer* p) : TW_Button (&p->param (SamplePlayer::stopParam)), player (p)
{
    p->addChangeListener (this);
}

StopButton::~StopButton()
{
    if (player != nullptr)
        player->removeChangeListener (this);
}

void StopButton::paint (juce::Graphics& g)
{
    paintTransportButton (g, *this, player == nullptr || ! player->isPlaying());
}
