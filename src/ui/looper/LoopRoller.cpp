/*
 * Puts up to two controls on each of three parameters of one player: the speed has a tall bar and
 * a small slider, the slice length a slider and the strip, and the trigger a button and that same
 * strip. The constructor builds the children, and its closing setSize() lays them out.
 */
#include "ui/looper/LoopRoller.h"
#include "engine/SamplePlayer.h"

namespace
{
void captionSlider (TW_Slider& slider, const juce::String& caption)
{
    // An unchanged caption skips the label refresh.
    if (slider.getName() != caption)
    {
        slider.setName (caption);
        slider.refreshLabel();
    }
}
}   // namespace

LoopRoller::LoopRoller (SamplePlayer* p)
    : player (p),
      smallSpeedSlider (&p->param (SamplePlayer::speedParam)),
      lengthSlider (&p->param (SamplePlayer::sliceLengthParam)),
      rollButton (&p->param (SamplePlayer::sliceTriggerParam))
{
    setName ("Loop Roll");
    setComponentID ("LoopRoll" + juce::String (p->index));
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    // Clicks on the bare panel fall through to what lies behind it, while the children still take
    // theirs.
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);

    speedBar = std::make_unique<TW_Slider> (&p->param (SamplePlayer::speedParam));
    addAndMakeVisible (*speedBar);
    speedBar->style = 1;
    captionSlider (*speedBar, "Speed");

    addAndMakeVisible (smallSpeedSlider);

    rollStrip = std::make_unique<TrackLoopControl> (&p->param (SamplePlayer::sliceLengthParam), &p->param (SamplePlayer::sliceTriggerParam));
    rollStrip->setOpaque (true);
    rollStrip->setRepaintsOnMouseActivity (true);
    addAndMakeVisible (*rollStrip);

    addAndMakeVisible (lengthSlider);
    captionSlider (lengthSlider, "length");
    addAndMakeVisible (rollButton);
    // Has to stay last: it runs resized() at once, which dereferences rollStrip and speedBar
    // unchecked.
    setSize (350, 200);
}

LoopRoller::~LoopRoller() = default;

void LoopRoller::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 350 x 200 the strip gets 305 x 155, leaving the right column to the speed bar and the
    // bottom row to the small controls.
    rollStrip->setBounds (0, 0, w - 45, h - 45);
    lengthSlider.setBounds (0, h - 27, w / 4, 25);
    rollButton.setBounds (lengthSlider.getRight() + 2, h - 27, 25, 25);
    speedBar->setBounds (w - 40, 0, 40, h);
    speedBar->refreshLabel();
    smallSpeedSlider.setBounds (speedBar->getX() - 65, h - 25, 60, 20);
    smallSpeedSlider.refreshLabel();
    smallSpeedSlider.toFront (false);
}

juce::String LoopRoller::getTooltip() { return "Loop Controls \nControl loops rolls, and play speed"; }
