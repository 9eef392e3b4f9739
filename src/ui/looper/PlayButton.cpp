/*
 * Draws a transport button from the shared style sheet and its parameter's icon, with the lit
 * state passed in by the caller. PlayButton takes that state from its player, and listens to the
 * player for as long as both exist.
 */
#include "ui/looper/PlayButton.h"
#include "engine/SamplePlayer.h"
#include "parameters/ParameterValueObject.h"
#include "ui/style/StyleSheet.h"

void paintTransportButton (juce::Graphics& g, TW_Button& button, bool on)
{
    StyleSheet::installIfMissing().paintAsButton (g, button, button.isMouseOver (false), false, on);

    auto* vo = button.getMidiParam()->getValueObject();
    if (vo == nullptr)
        return;
    const auto icon = on ? vo->getOnIcon() : vo->getIcon();
    const int w = button.getWidth(), h = button.getHeight();
    // The margin is a fifth of the shorter side: a 50 x 30 button gets 6, leaving 38 x 18 for the
    // icon.
    const int m = juce::jmin (w / 5, h / 5);
    icon->drawWithin (g, juce::Rectangle<int> (m, m, w - 2 * m, h - 2 * m).toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

PlayButton::PlayButton (SamplePlayer* p) : TW_Button (&p->param (SamplePlayer::playParam)), player (p)
{
    // The player must not be null here; the destructor does allow for one that has gone.
    p->addChangeListener (this);
}

PlayButton::~PlayButton()
{
    if (player != nullptr)
        player->removeChangeListener (this);
}

void PlayButton::paint (juce::Graphics& g)
{
    paintTransportButton (g, *this, player != nullptr && player->isPlaying());
}
