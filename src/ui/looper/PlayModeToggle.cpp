/*
 * Draws a player's play mode as a symbol and steps it on a click. mouseDown() works out the next
 * mode, with getLoopThreshold() deciding whether the clip is long enough to loop, then writes it
 * to the player and broadcasts a change. No copy of the mode is kept here: paint() reads it from
 * the player each time. The player is held weakly and may be gone, so each use checks it for null
 * first.
 */
#include "ui/looper/PlayModeToggle.h"
#include "engine/SamplePlayer.h"
#include "ui/style/StyleSheet.h"

PlayModeToggle::~PlayModeToggle()
{
    if (player != nullptr)
        player->removeChangeListener (this);
}

void PlayModeToggle::setPlayer (SamplePlayer* p)
{
    // The old player is left before the new one is taken, so at most one player calls back; a null
    // p just detaches.
    if (player != nullptr)
        player->removeChangeListener (this);
    player = p;
    if (p != nullptr)
        p->addChangeListener (this);
}

int PlayModeToggle::getLoopThreshold() const
{
    if (player == nullptr)
        return 35280;

    const double rate = player->sharedData->currentSampleRate.load();
    const auto position = player->sharedData->playHead.getPositionInfo();
    const auto signature = position.getTimeSignature();
    if (rate <= 0.0 || ! signature.hasValue())
        return 35280;

    const auto bpm = position.getBpm();
    // A tempo of 0 or a NaN never divides: half a second a beat, as without a tempo.
    const double secondsPerBeat = bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm) ? 60.0 / *bpm : 0.5;
    // The beats counted stay within 2 to 20: a numerator of 1 counts as 2, and one of 32 as 20.
    const int numerator = juce::jmin (20, signature->numerator);
    const int beatsPerBar = numerator < 3 ? 2 : numerator;
    const auto bar = (juce::int64) (rate * secondsPerBeat * beatsPerBar);
    // At 48000 Hz, 120 bpm and 4/4 a beat lasts 0.5 s, a bar is 96000 samples and the threshold is
    // 76800.
    return (int) (0.8 * (double) bar);
}

void PlayModeToggle::mouseDown (const juce::MouseEvent&)
{
    if (player == nullptr)
        return;

    int mode = player->playMode.load();
    // Mode 3 is not left by a click; the refresh and the change message below still go out.
    if (mode == 3)
    {
    }
    else if (mode == 1)
    {
        mode = 2;
    }
    else if (mode == 0)
    {
        mode = 1;
        player->outNode.trim = 1.0f;
    }
    else if (player->getClipLength() >= getLoopThreshold())
    {
        player->setLooping (true);
        mode = 0;
    }
    else
    {
        mode = 1;
    }

    // The mode is stored before the refresh and the message, so whoever answers them reads the new
    // one.
    player->playMode = mode;
    player->refreshMode();
    player->sendChangeMessage();
    repaint();
}

void PlayModeToggle::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (findColour (StyleSheet::outlineColourId).withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 4.0f, 1.5f);

    const auto text = findColour (StyleSheet::textColourId);
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.setColour (text);
    g.drawText ("mode", 0, 0, w, 20, juce::Justification::centred, true);

    if (player == nullptr)
        return;
    const int y = 2 * h / 3;
    // With h = 60, y is 40 and the icon spans 24 to 56; jmax keeps a tiny toggle from giving a
    // negative size.
    const juce::Rectangle<float> iconArea (4.0f, (float) (h - y + 4), (float) juce::jmax (w - 8, 0), (float) juce::jmax (y - 8, 0));
    auto& style = StyleSheet::installIfMissing();
    switch (player->playMode.load())
    {
        case 0:
            style.loopIcon.drawWithin (g, iconArea, juce::RectanglePlacement::stretchToFit, 1.0f);
            break;
        case 1:
            g.drawArrow ({ 5.0f, (float) y, (float) (w - 10), (float) y }, 4.0f, 10.0f, 10.0f);
            break;
        case 2:
            g.drawLine (7.0f, (float) y, (float) (w - 7), (float) y, 2.5f);
            g.drawLine (7.0f, (float) (y - 5), 7.0f, (float) (y + 5), 2.5f);
            g.drawLine ((float) (w - 7), (float) (y - 5), (float) (w - 7), (float) (y + 5), 2.5f);
            break;
        case 3:
            style.listIcon.drawWithin (g, iconArea, juce::RectanglePlacement::stretchToFit, 1.0f);
            break;
        default:
            break;
    }
}

void PlayModeToggle::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (player != nullptr)
        repaint();
}
