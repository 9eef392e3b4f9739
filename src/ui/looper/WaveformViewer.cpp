// The viewer's set-up, its player, layout, timer and load button.
#include "ui/looper/WaveformViewer.h"
#include "engine/SamplePlayer.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** The load button's menu is the player's own; the viewer may be gone when it answers. */
void myMenuCallback (int result, WaveformViewer* viewer)
{
    // Both are tested because the menu answers later, when either may be gone.
    if (viewer != nullptr && viewer->player != nullptr)
        viewer->player->loadMenuCallback (result);
}
}   // namespace

WaveformViewer::WaveformViewer (SamplePlayer* p) : DisplayTimer (static_cast<juce::Component&> (*this))
{
    setName ("WaveformViewer");
    // Runs before any marker exists, so the markers get their player in the loop below. A null
    // player leaves the navigator unmade as well.
    setSamplePlayer (p);
    scrubTarget = -1.0;

    auto& style = StyleSheet::installIfMissing();
    addAndMakeVisible (loadButton);
    loadButton.setButtonText ("load");
    loadButton.setConnectedEdges (15);
    loadButton.addListener (this);
    loadButton.setImages (&style.folderIcon, nullptr, nullptr, nullptr, &style.crossIcon);
    loadButton.setWantsKeyboardFocus (false);
    loadButton.setTooltip ("Load\nLoad a sample, or manage the library");
    loadButton.setColour (juce::TextButton::buttonColourId, findColour (StyleSheet::backgroundColourId));
    loadButton.setColour (juce::TextButton::buttonOnColourId, findColour (StyleSheet::backgroundColourId));
    loadButton.setColour (StyleSheet::textColourId, juce::Colours::red);

    for (int i = 0; i < SamplePlayer::numCues; ++i)
    {
        auto* marker = markers.add (new PositionIndicator());
        marker->player = player.get();
        marker->index = i;
        marker->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        marker->setWantsKeyboardFocus (true);
        // Each marker listens to its own keys; the destructor undoes this before the markers are
        // deleted.
        marker->addKeyListener (marker);
        // The index is captured by value because the loop variable is gone when the callback runs.
        marker->onSelect = [this, i] { selectMarker (i); };
        addAndMakeVisible (marker);
        marker->checkLocation (viewStart, viewLength);
    }

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    viewStart = 0.0f;
    viewLength = 1.0f;
    startTimer (restIntervalMs);
    // Promises that painting covers the whole area, since nothing behind the viewer is drawn for
    // it.
    setOpaque (true);
    selectMarker (0);
    refreshUI();
}

WaveformViewer::~WaveformViewer()
{
    stopTimer();
    // The navigator is null if no player was ever set, and the player may have gone before the
    // viewer.
    if (navigator != nullptr)
        navigator->removeChangeListener (this);
    if (player != nullptr)
        player->removeChangeListener (this);
    for (auto* marker : markers)
        marker->removeKeyListener (marker);
}

void WaveformViewer::selectMarker (int index)
{
    // Sets the flag on the marker with this index and clears it on the others; an index that
    // matches none leaves nothing selected.
    selectedMarker = index;
    for (auto* marker : markers)
        marker->selected = marker->index == index;
}

int WaveformViewer::clipLength() const
{
    return player != nullptr ? player->getClipLength() : 0;
}

bool WaveformViewer::isLongClip() const
{
    // At 44100 Hz the limit is 2,646,000 samples: a clip of exactly that length still counts as
    // short, one sample more as long. The limit uses the shared current rate.
    return (double) clipLength() > 60.0 * sharedData->currentSampleRate.load();
}

double WaveformViewer::fractionAt (float x) const
{
    // Maps a pixel through the shown window: x = 100 of 400 with start 0.25 and length 0.5 gives
    // 0.375. An x outside the viewer is not clamped, and a zero width divides by 1.
    return (double) x / (double) juce::jmax (1, getWidth()) * (double) viewLength + (double) viewStart;
}

void WaveformViewer::setSamplePlayer (SamplePlayer* p)
{
    // Null is ignored, so the viewer keeps the player it has; setting the same player again does
    // no work.
    if (p == nullptr || p == player.get())
        return;

    for (auto* marker : markers)
        marker->player = p;
    if (navigator != nullptr)
    {
        // Detached from both roles here, because assigning the new navigator below deletes this
        // one.
        navigator->removeChangeListener (this);
        removeChildComponent (navigator.get());
    }
    if (player != nullptr)
        player->removeChangeListener (this);

    player = p;
    p->addChangeListener (this);
    loadButton.setToggleState (p->isLoaded(), juce::dontSendNotification);

    navigator = std::make_unique<WaveNavigator> (p);
    // Added hidden; refreshUI() shows it if the clip is long.
    addChildComponent (navigator.get());
    navigator->addChangeListener (this);
    wavePath.clear();
    refreshUI();
}

void WaveformViewer::refreshUI()
{
    if (player == nullptr)
        return;

    const bool longClip = isLongClip();
    if (navigator != nullptr)
        navigator->setVisible (longClip);
    // A short clip is shown whole, from 0 to 1. A long one follows the navigator's window, which
    // must be copied before resized() places the markers by it.
    viewStart = longClip && navigator != nullptr ? (float) navigator->viewStart : 0.0f;
    viewLength = longClip && navigator != nullptr ? (float) navigator->viewLength : 1.0f;

    // Hidden first; resized() then has each marker check its place against the new window.
    for (auto* marker : markers)
        marker->setVisible (false);
    loadButton.setToggleState (player->isLoaded(), juce::dontSendNotification);
    loadButton.repaint();
    // Called directly because the size may be unchanged while the layout and the wave path still
    // need renewing.
    resized();
    repaint();
}

void WaveformViewer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Both the player and the navigator broadcast to this callback. The sender is not examined,
    // since refreshUI() reads the state of both afresh.
    RebuildPath();
    refreshUI();
}

void WaveformViewer::resized()
{
    const int w = getWidth(), h = getHeight();
    // Set before the player test, so a viewer without a player has its colours too.
    waveColour = findColour (StyleSheet::widgetColourId).withMultipliedBrightness (1.0f).withMultipliedSaturation (0.33f);
    waveGradient = juce::ColourGradient (waveColour, (float) w, (float) (h / 2), waveColour, 0.0f, (float) (h / 2), false);

    if (player == nullptr)
        return;
    layOutChildren();
    RebuildPath();
}

void WaveformViewer::layOutChildren()
{
    // Uses the player without a test; resized() has already returned if there is none.
    const int w = getWidth(), h = getHeight();
    // The compact bar hid it; the full view always offers it.
    loadButton.setVisible (true);
    if (player->isLoaded())
    {
        loadButton.setBounds (w - 20, 2, 18, 18);
    }
    else
    {
        // Without a sample the button is a quarter of the height, or 15 px when that quarter is
        // under 16: a height of 200 gives 50, a height of 40 gives 15. Its lower edge rests on the
        // middle line.
        const int s = h / 4 >= 16 ? h / 4 : 15;
        loadButton.setBounds (w / 2 - s / 2, h / 2 - s, s, s);
    }
    // The bottom quarter, set even while the navigator is hidden, so that it is in place when
    // shown.
    if (navigator != nullptr)
        navigator->setBounds (1, 3 * h / 4, w - 2, h / 4);
    for (auto* marker : markers)
        marker->checkLocation (viewStart, viewLength);
}

void WaveformViewer::timerCallback()
{
    if (player == nullptr || ! isShownOnScreen())
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Rebuilds the path at most once per rest interval, even when scrubbing runs the timer at its
    // other rate. An empty path is retried here as well.
    if ((player->isRecording.load() || player->isStacking.load() || wavePath.isEmpty())
        && now - lastPathRefresh >= restIntervalMs)
    {
        lastPathRefresh = now;
        RebuildPath();
    }

    // -1 marks that no scrub is under way.
    const bool scrubbing = scrubTarget != -1.0;
    if (scrubbing && sharedData->currentBlockSize.load() != 0)
        steerScrub();
    // Restarts the timer only on a change of rate, because startTimer() begins the countdown again
    // on each call.
    if (const int interval = scrubbing ? scrubIntervalMs : restIntervalMs; getTimerInterval() != interval)
        startTimer (interval);
}

bool WaveformViewer::frameChanged()
{
    if (player == nullptr)
        return keyChanged (stillFrame, {});
    if (player->isPlaying() || player->isRecording.load() || player->isStacking.load() || player->isDownloading()
        || scrubTarget != -1.0)
    {
        // Forgets the last still picture while things move, so that the first frame after they
        // stop is compared with an empty one.
        stillFrame = {};
        return true;
    }
    return keyChanged (stillFrame, picture());
}

WaveformViewer::Picture WaveformViewer::picture() const
{
    if (player == nullptr)
        return {};
    // The title is keyed on what it is made of, not made here: making it takes the clip's
    // lock for the file's name, every frame.
    const int length = clipLength();
    // The clip is reached through the player only when it has a length. The player's address at
    // the end tells apart two players whose other values match.
    const bool titled = length > 0;
    return { getWidth(), getHeight(), getScreenPosition(), waveColour.getARGB(), length,
             player->isLoading() || player->isSaving(), player->isRecording.load(), player->isStacking.load(),
             player->playMode.load(), player->valueOf (SamplePlayer::measureLengthParam), viewStart, viewLength,
             sharedData->currentSampleRate.load(), pathRevision, dragHover,
             titled ? player->getTrackTitle() : juce::String(), titled ? player->clip->fileRevision.load() : 0,
             (const void*) player.get() };
}

void WaveformViewer::steerScrub()
{
    const auto target = (int) scrubTarget;
    // Falls back on the shared rate when the player has none; with neither, the division below
    // would be by zero, so scrubbing does nothing.
    const double rate = player->getSampleRate() > 0.0 ? player->getSampleRate() : sharedData->currentSampleRate.load();
    if (rate <= 0.0)
        return;

    // The speed that would cover the distance in a tenth of a second, negative when the target
    // lies behind. At 44100 Hz a target 44100 samples ahead gives 10.
    const double d = ((double) target - (double) player->playPosition.load()) / (0.1 * rate);
    if (std::abs (d) <= 32.0)
    {
        // Near targets are chased by speed alone, capped at 16 either way, so a d of 20 plays at
        // 16.
        setFreq ((float) juce::jlimit (-16.0, 16.0, d));
    }
    else
    {
        // Beyond 32 the speed is held to 4 and play() is called with the target: 220500 samples at
        // 44100 Hz gives 50 and comes here.
        setFreq ((float) juce::jlimit (-4.0, 4.0, d));
        player->play (target);
    }
}

void WaveformViewer::setFreq (float rate)
{
    auto& freq = player->param (SamplePlayer::freqParam);
    // The rate is converted to the parameter's 0 to 1 range before it is passed on.
    freq.updateValue (freq.convertTo0to1 (rate), true, 0.0);
}

void WaveformViewer::buttonClicked (juce::Button* button)
{
    if (button != &loadButton || player == nullptr)
        return;

    if (player->isLoaded())
    {
        // With a sample loaded a click clears it and returns, so the menu opens only for an empty
        // player.
        player->clear();
        loadButton.setToggleState (false, juce::dontSendNotification);
        return;
    }

    auto menu = player->getLoadMenu();
    // The menu is asynchronous and may outlive the viewer; the weak reference then yields null,
    // which myMenuCallback() tests for.
    juce::WeakReference<WaveformViewer> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&loadButton),
                        [self] (int result) { myMenuCallback (result, self.get()); });
    if (player->isLoaded())
        loadButton.setToggleState (true, juce::dontSendNotification);
}
