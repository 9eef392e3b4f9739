/*
 * Draws the launch button from the player's live state instead of a stored copy. Each paint asks
 * getBaseColour() for the fill and getStateIcon() for the picture, both of which read the player's
 * atomics afresh. Painting also drives the blink: getBaseColour() starts the timer when it meets a
 * waiting state, and the timer asks for the next paint. The player is held weakly, so both methods
 * have a neutral answer once it has gone.
 */
#include "ui/looper/LaunchButton.h"
#include "engine/SamplePlayer.h"
#include "ui/looper/SamplePlayerUI.h"
#include "ui/style/StyleSheet.h"

namespace
{
constexpr int waitingState = 7;

bool isWaiting (int state) { return state == waitingState || state == SamplePlayer::RecordStopPending; }

/** A rounded rectangle whose corners are quarter circles of radius r, r following the width only. */
juce::Path launchShape (int w, int h)
{
    const int r = w / 2;
    const auto fw = (float) w, fh = (float) h, fr = (float) r;
    juce::Path p;
    // The one-pixel inset keeps the 1.5 pixel outline, which reaches 0.75 to either side, within
    // the bounds. Arc angles run clockwise from the top, so the first arc, from minus a quarter
    // turn to 0, is the top left corner.
    p.startNewSubPath (1.0f, fr + 1.0f);
    if (r > 0)
        p.addArc (1.0f, 1.0f, 2.0f * fr, 2.0f * fr, -juce::MathConstants<float>::halfPi, 0.0f);
    p.lineTo (fw - 1.0f - fr, 1.0f);
    if (r > 0)
        p.addArc (fw - 1.0f - 2.0f * fr, 1.0f, 2.0f * fr, 2.0f * fr, 0.0f, juce::MathConstants<float>::halfPi);
    p.lineTo (fw - 1.0f, fh - 1.0f - fr);
    if (r > 0)
        p.addArc (fw - 1.0f - 2.0f * fr, fh - 1.0f - 2.0f * fr, 2.0f * fr, 2.0f * fr, juce::MathConstants<float>::halfPi,
                  juce::MathConstants<float>::pi);
    p.lineTo (fr + 1.0f, fh - 1.0f);
    if (r > 0)
        p.addArc (1.0f, fh - 1.0f - 2.0f * fr, 2.0f * fr, 2.0f * fr, juce::MathConstants<float>::pi,
                  1.5f * juce::MathConstants<float>::pi);
    p.closeSubPath();
    return p;
}
}   // namespace

// The player must not be null: the base class is bound to its launch parameter before the body
// runs.
LaunchButton::LaunchButton (SamplePlayer* p) : TW_Button (&p->param (SamplePlayer::launchParam)), player (p)
{
    SamplePlayerUI::setUpHeldButton (p->param (SamplePlayer::launchParam));
    p->addChangeListener (this);

    auto& style = StyleSheet::installIfMissing();
    // These icons are recoloured for this button, so it works on copies; changing the style
    // sheet's own would alter them wherever else they are drawn.
    ringIcon = style.recordIcon.createCopy();
    if (auto* ring = dynamic_cast<juce::DrawablePath*> (ringIcon.get()))
        ring->setFill (juce::Colours::transparentBlack);
    darkRedLoopIcon = style.loopIcon.createCopy();
    if (auto* loop = dynamic_cast<juce::DrawablePath*> (darkRedLoopIcon.get()))
        loop->setStrokeFill (juce::Colours::darkred);
    outlineIcon = style.playOutlineIcon.createCopy();
}

LaunchButton::~LaunchButton()
{
    stopTimer();
    if (player != nullptr)
        player->removeChangeListener (this);
}

juce::Colour LaunchButton::getBaseColour()
{
    if (player == nullptr)
        return findColour (StyleSheet::widgetColourId);

    const int state = player->playState.load();
    if (! isWaiting (state))
        return player->getStateColour();

    // The start time is taken only while the timer is at rest, so the repaints during a blink do
    // not set the count back to zero.
    if (! isTimerRunning())
    {
        blinkStart = juce::Time::getMillisecondCounter();
        startTimer (50);
    }
    juce::int64 n = 0;
    if (player->hasPlayHead())
    {
        const auto position = sharedData->playHead.getPositionInfo();
        // Cutting the position to whole quarter notes changes the colour on each beat: 5.7 gives
        // 5, an odd count. With no position known, n stays 0 and the button does not blink.
        n = position.getPpqPosition().hasValue() ? (juce::int64) *position.getPpqPosition() : 0;
    }
    else
    {
        // Without a play head the count goes up every 300 ms: 750 ms after the start it is 2. The
        // unsigned subtraction stays right when the millisecond counter wraps round.
        n = (juce::int64) ((juce::Time::getMillisecondCounter() - blinkStart) / 300);
    }

    // Even counts show the plain widget colour, odd ones the signal colour: red for recording or
    // stacking, green for a launch.
    if (n % 2 == 0)
        return findColour (StyleSheet::widgetColourId);
    return player->isRecording.load() || player->isStacking.load() ? juce::Colours::darkred.withAlpha ((juce::uint8) 0xb2)
                                                                   : juce::Colours::lightgreen.withAlpha ((juce::uint8) 0x80);
}

// The reference stays good after the call, as it points to a member or to the style sheet's icon.
// The order of the tests matters: Idle comes before the recording flags, and recording before
// stacking.
const juce::Drawable& LaunchButton::getStateIcon()
{
    auto& style = StyleSheet::installIfMissing();
    if (player == nullptr)
        return style.recordOnIcon;

    const bool recording = player->isRecording.load(), stacking = player->isStacking.load();
    if (player->playState.load() == SamplePlayer::Idle)
    {
        if (player->armToRec)
            return *ringIcon;
        // The outline sits on the palette's own surface, so it takes the palette's text colour:
        // a fixed light grey would vanish on a light palette.
        if (auto* outline = dynamic_cast<juce::DrawablePath*> (outlineIcon.get()))
            outline->setStrokeFill (findColour (StyleSheet::textColourId));
        return *outlineIcon;
    }

    const bool playing = player->isPlaying();
    // In mode 0 recording and stacking share one icon; in the other modes stacking has its own.
    if (player->playMode.load() == 0)
    {
        if (recording || stacking)
            return style.recordOnIcon;
        return playing ? style.loopYellowGreenIcon : style.loopDarkGreenIcon;
    }
    if (recording)
        return style.recordOnIcon;
    if (stacking)
        return *darkRedLoopIcon;
    if (! playing)
        return style.playIcon;

    // The clip length is in samples: at 48000 Hz, 2880000 of them make exactly 60 seconds and
    // still show the play icon, and one more shows the stop icon. An unknown rate counts as 0
    // seconds.
    const double rate = sharedData->currentSampleRate.load();
    const double seconds = rate > 0.0 ? (double) player->getClipLength() / rate : 0.0;
    return seconds > 60.0 ? style.stopIcon : style.playOnIcon;
}

void LaunchButton::paint (juce::Graphics& g)
{
    refreshColors();
    const int w = getWidth(), h = getHeight();
    const auto shape = launchShape (w, h);

    auto c = getBaseColour();
    if (isMouseOverOrDragging())
        c = c.withMultipliedBrightness (1.2f);
    const auto end = findColour (StyleSheet::widgetColourId);

    g.setGradientFill (juce::ColourGradient (c, 0.0f, 0.0f, end.darker(), (float) w, (float) h, false));
    g.fillPath (shape);
    g.setGradientFill (juce::ColourGradient (c.darker(), 0.0f, 0.0f, end.darker().darker(), (float) w, (float) h, false));
    g.strokePath (shape, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The icon fills the middle three fifths, stretched without regard to its proportions: a 50 x
    // 50 button gives it 30 x 30 at (10, 10).
    getStateIcon().drawWithin (g, juce::Rectangle<float> ((float) (w / 5), (float) (h / 5), (float) (3 * w / 5), (float) (3 * h / 5)),
                               juce::RectanglePlacement::stretchToFit, 1.0f);
}

void LaunchButton::timerCallback()
{
    if (player != nullptr && player->playState.load() == waitingState)
        showing.repaintIfShowing (true);
    else
        stopTimer();
}
