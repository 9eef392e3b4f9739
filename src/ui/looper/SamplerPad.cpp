/*
 * Shows a player as a pad and turns presses, menus and drops on it into actions of the player.
 * Drawing goes through a prepared Frame: frameChanged() builds the next one with makeFrame(),
 * compares it with the one shown and swaps them, repaintFrame() invalidates what differs, and
 * paint() draws the shown frame. Pointer moves and a new player go through repaintNow(), which
 * marks the frame stale so that paint() builds it afresh. The envelope path travels beside the
 * frame, in nextEnvelope and waveformPath, and must be swapped along with it.
 */
#include "ui/looper/SamplerPad.h"
#include "engine/SamplePlayer.h"
#include "ui/looper/PlayerDragAndDrop.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/ViewTransport.h"

SamplerPad::SamplerPad (SamplePlayer* p)
{
    iconShape.setStrokeThickness (4.0f);
    setPlayer (p);
}

SamplerPad::~SamplerPad()
{
    if (auto* p = player.get())
        p->removeChangeListener (this);
}

void SamplerPad::setPlayer (SamplePlayer* newPlayer)
{
    if (auto* old = player.get())
        old->removeChangeListener (this);
    player = newPlayer;
    // A player without parameters gives no launch parameter. The pad then still draws and takes
    // drops, but presses only focus the player and no context menu opens.
    launchParam = newPlayer != nullptr && newPlayer->getNumParams() > 0 ? newPlayer->getMidiParam (SamplePlayer::launchParam) : nullptr;
    if (newPlayer != nullptr)
        newPlayer->addChangeListener (this);
    repaintNow();
}

SamplePlayer* SamplerPad::getPlayer() const { return player.get(); }
MidiParam* SamplerPad::getLaunchParam() const { return launchParam.get(); }

bool SamplerPad::isInLaunchArea (juce::Point<int> p, int width, int height) noexcept
{
    // The launch area is the upper left 55 % of each side, without the first row and column. On a
    // pad 90 wide the limit is 49.5, so x from 1 to 49 counts.
    return p.x > 0 && p.y > 0 && (double) p.x < 0.55 * width && (double) p.y < 0.55 * height;
}

float SamplerPad::envelopeWindow (const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept
{
    const double bar = ViewTransport::samplesPerBar (position, sampleRate, -1.0);
    // A quarter of a bar in samples: a bar of 96000 gives a window of 24000. A bar length that is
    // not positive falls back to 11025.
    return bar > 0.0 ? (float) (juce::int64) bar * 0.25f : 11025.0f;
}

//==============================================================================
void SamplerPad::mouseDown (const juce::MouseEvent& e)
{
    auto* p = player.get();
    auto* launch = launchParam.get();
    if (p == nullptr)
        return;

    if (e.mods.isPopupMenu())
    {
        // The menu is built from the launch parameter, so without one a popup click does nothing.
        // It returns before the gesture and the focus below.
        if (launch != nullptr)
            showMenu (buildContextMenu(), e.getScreenPosition());
        return;
    }

    if (launch != nullptr && isInLaunchArea (e.getPosition(), getWidth(), getHeight()))
    {
        // The gesture opens before the value changes, so the change falls inside it; mouseUp()
        // sends the value back to 0 and then closes it.
        launch->startGesture();
        // An armed pad launches even while empty. Only an empty pad that is not armed offers the
        // load menu instead.
        if (p->isLoaded() || p->armToRec)
            launch->updateValue (1.0f, true, 1.0);
        else
            showMenu (p->getLoadMenu(), e.getScreenPosition());
    }
    // Outside the launch area, a press does nothing but focus the player.
    p->focus();
}

void SamplerPad::mouseUp (const juce::MouseEvent&)
{
    if (auto* launch = launchParam.get())
    {
        // A press that only opened the load menu left the value alone, so a parameter already at 0
        // is not sent a second 0.
        if (launch->getValue() > 0.0f)
            launch->updateValue (0.0f, true, 0.0);
        launch->endGesture();
    }
}

void SamplerPad::mouseExit (const juce::MouseEvent& e)
{
    SyncRepaintComponent::mouseExit (e);
    if (auto* launch = launchParam.get())
        launch->endGesture();
    setMouseCursor (juce::MouseCursor::NormalCursor);
    dragHover = false;
    followPointer (false);
}

void SamplerPad::mouseEnter (const juce::MouseEvent& e)
{
    SyncRepaintComponent::mouseEnter (e);
    followPointer (isInLaunchArea (e.getPosition(), getWidth(), getHeight()));
}

void SamplerPad::mouseMove (const juce::MouseEvent& e) { followPointer (isInLaunchArea (e.getPosition(), getWidth(), getHeight())); }

void SamplerPad::followPointer (bool inLaunchArea)
{
    // Mouse moves arrive in great numbers; only crossing the edge of the launch area changes the
    // picture, so only that repaints.
    if (inLaunchArea != pointerInLaunchArea)
    {
        pointerInLaunchArea = inLaunchArea;
        repaintNow();
    }
}

namespace
{
bool anyPixelInsideParents (const juce::Component& c)
{
    auto area = c.getLocalBounds();
    for (const auto* child = &c; const auto* parent = child->getParentComponent(); child = parent)
    {
        // The area is carried up one parent at a time and clipped by each. A pad at x = 900 in a
        // row 800 wide is left with an empty area at the first step.
        area = parent->getLocalArea (child, area).getIntersection (parent->getLocalBounds());
        if (area.isEmpty())
            return false;
    }
    return ! area.isEmpty();
}
}   // namespace

// Decides whether the display needs a new picture, and prepares it if so. Cheap tests come first:
// no player, no visible pixel, then a still pad whose key is unchanged. Only a pad that passes
// them pays for makeFrame().
bool SamplerPad::frameChanged()
{
    auto* p = player.get();
    if (p == nullptr)
        return keyChanged (stillFrame, {});

    // With many loops the row runs past the editor's edge: a pad cut off entirely paints no
    // pixel, so it works out no frame until it shows again, and then paints its state anew.
    if (! anyPixelInsideParents (*this))
    {
        shownStale = true;
        stillFrame = {};
        return false;
    }

    // The level and the state colour are read once a frame: each read folds in what the audio
    // thread queued, and the state colour reads the level again.
    float level = 0.0f;
    if (p->isLoaded())
    {
        p->outNode.rmsLeft.update();
        p->outNode.rmsRight.update();
        // The mean of both channels' RMS; a pad that is not loaded keeps a level of 0.
        level = (float) (p->outNode.rmsLeft.getRMS() + p->outNode.rmsRight.getRMS()) * 0.5f;
    }
    const auto state = p->getStateColour();

    if (p->isPlaying() || p->isRecording.load() || p->isStacking.load() || p->isDownloading())
    {
        // A moving pad builds a frame every time. Emptying the key makes the first still frame
        // afterwards differ from it, so the end state gets built too.
        stillFrame = {};
    }
    else
    {
        // Arming and a busy clip are kept apart: an armed busy pad and an unarmed one show
        // different icons.
        const bool clipBusy = p->clip != nullptr && (p->clip->isLoading.load() || p->clip->isThreadRunning());
        // Whatever can alter a still pad's look through its own state has to be in this key; a
        // value left out would not show until something else changed.
        if (! keyChanged (stillFrame, { state.getARGB(), p->isFocused(), p->isLoaded(), p->armToRec, clipBusy,
                                        p->playMode.load(), dragHover, isMouseOver(), level, showsUnlistedMark (*p, p->isLoaded()),
                                        (const void*) p }))
            return false;
    }

    makeFrame (*p, state, level, next);
    // Three outcomes: a stale frame or a differing field repaints the whole pad, for which an
    // empty changedArea stands; an equal frame with an equal envelope repaints nothing; an
    // envelope that alone moved repaints just the part envelopeChange() finds.
    if (shownStale || next != shown)
        changedArea = {};
    else if (nextEnvelope == waveformPath)
        return false;
    else
        changedArea = envelopeChange (waveformPath, nextEnvelope);
    // Frame and envelope change over together, so paint() finds a matching pair. The former ones
    // become working space for the next call.
    std::swap (shown, next);
    std::swap (waveformPath, nextEnvelope);
    shownStale = false;
    return true;
}

void SamplerPad::repaintFrame()
{
    // An empty area means the whole pad here, not that nothing changed.
    if (changedArea.isEmpty())
        repaint();
    else
        repaint (changedArea);
    changedArea = {};
}

void SamplerPad::repaintNow()
{
    shownStale = true;
    repaint();
}

bool SamplerPad::Frame::operator== (const Frame& o) const
{
    // The envelope's path is not compared here but in frameChanged(), which can then repaint only
    // part of the pad when nothing else differs.
    return size == o.size && screenPosition == o.screenPosition && body == o.body && border == o.border && ring == o.ring
           && ringColour == o.ringColour && envelope == o.envelope && envelopeFill == o.envelopeFill
           && envelopeStroke == o.envelopeStroke && icon == o.icon && iconStroke == o.iconStroke && iconFill == o.iconFill
           && unlistedMark == o.unlistedMark && shine == o.shine;
}

bool SamplerPad::showsUnlistedMark (SamplePlayer& p, bool loaded) const
{
    // Asked every frame: identifiers made once spare the string pool a look-up each time.
    static const juce::Identifier asset ("asset"), id ("id");
    // A tree without an "asset" child gives an invalid tree, which has no "id" either, so such a
    // clip is marked too.
    return loaded && sharedData->isAdministrator() && ! p.metaTree.getChildWithName (asset).hasProperty (id);
}

void SamplerPad::mouseDrag (const juce::MouseEvent& e)
{
    followPointer (isInLaunchArea (e.getPosition(), getWidth(), getHeight()));
    if (auto* p = player.get(); p != nullptr && PlayerDragAndDrop::isDragOut (e, *this))
        PlayerDragAndDrop::startDragOut (*p);
}

//==============================================================================
juce::PopupMenu SamplerPad::buildContextMenu()
{
    juce::PopupMenu menu;
    auto* p = player.get();
    auto* launch = launchParam.get();
    // Returns an empty menu when either is gone, since the entries below are made from both.
    if (p == nullptr || launch == nullptr)
        return menu;

    auto* style = StyleSheet::getDefault();
    const auto icon = [style] (juce::DrawablePath StyleSheet::*member) -> std::unique_ptr<juce::Drawable> {
        // The menu takes ownership of its icons, so it gets copies and the style sheet keeps its
        // own.
        return style != nullptr ? (style->*member).createCopy() : nullptr;
    };
    menu.addSubMenu ("Load", p->getLoadMenu(), true, icon (&StyleSheet::downloadIcon));
    menu.addSubMenu ("Midi Learn", launch->getMidiLearnMenu(), true, icon (&StyleSheet::keyboardIcon));

    if (sharedData->isAdministrator())
    {
        const auto& props = launch->getValueObject()->getActiveProps();
        menu.addSeparator();
        menu.addItem (SamplePlayer::scanDesktopFolderId, "Scan Desktop Folder");
        // These rows display the launch parameter's settings; menuCallback() has no case of its
        // own for their ids.
        menu.addColouredItem (1111, launch->id.isEmpty() ? juce::String ("invalid") : launch->id, juce::Colours::orange);
        menu.addColouredItem (1112, "min: " + juce::String (props.currentRange.start), juce::Colours::orange);
        menu.addColouredItem (1113, "max: " + juce::String (props.currentRange.end), juce::Colours::orange);
        menu.addColouredItem (1114, "units: " + props.units + " " + launch->valueStyle, juce::Colours::orange);
        menu.addSeparator();
    }
    return menu;
}

void SamplerPad::showMenu (juce::PopupMenu menu, juce::Point<int> screenPosition)
{
    // The menu returns at once and its choice comes later, when the pad may have been deleted. The
    // callback is static and reaches the pad through this pointer, which turns null with it.
    juce::Component::SafePointer<SamplerPad> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ screenPosition.x, screenPosition.y, 0, 0 }),
                        [safe] (int id) { menuCallback (id, safe); });
}

void SamplerPad::menuCallback (int id, juce::Component::SafePointer<SamplerPad> pad)
{
    if (pad == nullptr)
        return;
    auto* p = pad->player.get();
    if (p == nullptr)
        return;
    // Each id goes to the player first, including the 0 of a menu closed without a choice; 221 and
    // 222 are then handled here for the launch parameter.
    p->loadMenuCallback (id);
    // The load menu's choices may replace the player's parameters' owner; look again.
    if (pad == nullptr)
        return;
    if (auto* launch = pad->launchParam.get())
    {
        if (id == 222)
            launch->clearMap();
        else if (id == 221)
            launch->mapNextMidi();
    }
}

//==============================================================================
void SamplerPad::itemDragEnter (const SourceDetails&) { dragHover = true; }
// Neither callback repaints: dragHover is part of the key of a still pad, so the next
// frameChanged() picks it up.
void SamplerPad::itemDragExit (const SourceDetails&) { dragHover = false; }

void SamplerPad::itemDropped (const SourceDetails& details)
{
    if (auto* p = player.get())
        PlayerDragAndDrop::dropDescription (*p, details.description.toString(), *sharedData);
    setMouseCursor (juce::MouseCursor::NormalCursor);
    dragHover = false;
    followPointer (false);
}

bool SamplerPad::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (! PlayerDragAndDrop::acceptsFiles (files))
        return false;
    // The hover state is set while answering the question, so accepting a file drag already
    // highlights the pad. fileDragExit() and filesDropped() take the highlight back.
    dragHover = true;
    setMouseCursor (juce::MouseCursor::CopyingCursor);
    repaintNow();
    return true;
}

void SamplerPad::fileDragExit (const juce::StringArray&) { dragHover = false; }

void SamplerPad::filesDropped (const juce::StringArray& files, int, int)
{
    if (auto* p = player.get(); p != nullptr && PlayerDragAndDrop::acceptsFiles (files))
        PlayerDragAndDrop::dropFiles (*p, files);
    dragHover = false;
}

//==============================================================================
namespace
{
/** The path with its points where juce's edge tables put them, on a 1/256 px grid: paths that
    differ only below that draw the same pixels and compare equal. */
juce::Path onEdgeTableGrid (const juce::Path& path)
{
    // For example 10.3 becomes 2637 / 256 = 10.30078.
    const auto snap = [] (float v) { return (float) juce::roundToInt (v * 256.0f) / 256.0f; };
    juce::Path snapped;
    snapped.preallocateSpace (64);
    // Curve elements are not carried over, so this suits only paths made of lines, as the envelope
    // is.
    for (juce::Path::Iterator i (path); i.next();)
    {
        if (i.elementType == juce::Path::Iterator::startNewSubPath)
            snapped.startNewSubPath (snap (i.x1), snap (i.y1));
        else if (i.elementType == juce::Path::Iterator::lineTo)
            snapped.lineTo (snap (i.x1), snap (i.y1));
        else if (i.elementType == juce::Path::Iterator::closePath)
            snapped.closeSubPath();
    }
    return snapped;
}

/** The points of each sub-path of a path of lines. */
std::vector<std::vector<juce::Point<float>>> subPathsOf (const juce::Path& path)
{
    std::vector<std::vector<juce::Point<float>>> subPaths;
    for (juce::Path::Iterator i (path); i.next();)
    {
        // A list is also begun when there is none yet, so back() is valid for a path that starts
        // with a line.
        if (i.elementType == juce::Path::Iterator::startNewSubPath || subPaths.empty())
            subPaths.emplace_back();
        if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
            subPaths.back().push_back ({ i.x1, i.y1 });
    }
    return subPaths;
}
}   // namespace

juce::Rectangle<int> SamplerPad::envelopeChange (const juce::Path& before, const juce::Path& after) const
{
    // A filled outline changes only between its old and its new edges, and its stroke only
    // within half the line's width of them: the boxes of the edges that moved, both times,
    // widened by the stroke and an antialiased pixel, hold every pixel that changed. Fills
    // close each sub-path, so its closing edge counts too.
    const auto was = subPathsOf (before), is = subPathsOf (after);
    // Edges are paired by position in their sub-path, which works only if both paths have the same
    // build. Any other number of sub-paths or points repaints the whole pad.
    if (was.size() != is.size())
        return getLocalBounds();
    // Kept as extremes: juce's rectangle union drops a level or upright edge's empty box.
    float left = 1.0e9f, top = 1.0e9f, right = -1.0e9f, bottom = -1.0e9f;
    const auto add = [&] (juce::Point<float> p) {
        left = juce::jmin (left, p.x), right = juce::jmax (right, p.x);
        top = juce::jmin (top, p.y), bottom = juce::jmax (bottom, p.y);
    };
    for (size_t s = 0; s < was.size(); ++s)
    {
        const auto& a = was[s];
        const auto& b = is[s];
        if (a.size() != b.size())
            return getLocalBounds();
        for (size_t i = 0; i < a.size(); ++i)
        {
            // Wraps from the last point to the first to take in the closing edge: of four points,
            // the last pairs 3 with 0.
            const size_t j = (i + 1) % a.size();
            // An edge counts when either end moved, so one moved point brings in the edges on both
            // sides of it.
            if (a[i] != b[i] || a[j] != b[j])
            {
                add (a[i]), add (a[j]), add (b[i]), add (b[j]);
            }
        }
    }
    if (right < left)
        return getLocalBounds();
    // The stroke is 1.2 wide and reaches 0.6 past an edge; with one antialiased pixel that stays
    // inside the 2 added here. Edges from x = 10.3 to 20.6 give 8 to 23.
    return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom)
        .expanded (2.0f)
        .getSmallestIntegerContainer()
        .getIntersection (getLocalBounds());
}

// Samples the clip's cached RMS around the play position and builds a closed outline with a
// flattened reflection below it. The width must be above 0, as it is divided by; both routes to
// here turn back for a pad without area.
void SamplerPad::rebuildEnvelope (SamplePlayer& p, int w, int h, juce::Path& into)
{
    const float window = envelopeWindow (sharedData->playHead.getPositionInfo(), sharedData->currentSampleRate.load());
    into.clear();
    // This lone point at the top, with the start at the bottom right, holds the path's bounds at
    // the full height. The scaling below therefore uses a fixed factor, and quiet audio stays low
    // instead of being stretched to fill the space.
    into.startNewSubPath (0.0f, 0.0f);
    into.startNewSubPath ((float) w, (float) h);

    const int length = p.getClipLength();
    const float pos = p.playPosition.load();
    // A position past the clip's end shows the beginning. Otherwise the play position sits in the
    // middle of the pad, with half a window on either side.
    const float centre = pos > (float) length ? 0.0f : (float) (int) pos;
    const float start = centre - 0.5f * window;
    // Samples per pixel, at least 1: a window of 24000 on a pad 80 wide gives 300.
    const int step = juce::jmax (1, (int) (window / (float) w));
    const bool looping = p.playMode.load() == 0;

    // Runs from right to left, one point every two pixels, since the outline began at the bottom
    // right corner; the last line reaches the bottom left.
    for (int x = w; x >= 0; x -= 2)
    {
        int index = (int) ((float) x / (float) w * window + start);
        // In loop mode the window wraps round the clip. The added length makes a negative
        // remainder positive: -100 in a clip of 1000 becomes 900.
        if (looping && length > 0 && (index < 0 || index >= length))
            index = ((index % length) + length) % length;
        const float r = p.getCachedRMS (index, step, -1);
        // The scale covers 60 dB. An RMS of 1 is 0 dB and reaches the top, 0.1 is -20 dB and
        // reaches two thirds, and -60 dB or less lies on the base line. Zero gets its own value
        // because it has no logarithm.
        const float v = r > 0.0f ? juce::jmax (20.0f * std::log10 (r), -100.0f) + 60.0f : -40.0f;
        const float t = v / 60.0f;
        const float y = t < 0.0f ? (float) h : (float) h * (1.0f - juce::jmin (1.0f, t));
        into.lineTo ((float) x, y);
    }
    into.lineTo (0.0f, (float) h);

    if (into.getBounds().getHeight() > 0.0f)
    {
        const float wf = (float) w, hf = (float) h;
        // The outline is squeezed into a quarter of the height and its mirror image into an eighth
        // below it, then both move down by half. On a pad 80 high they cover 40 to 60 and 60 to
        // 70.
        into.applyTransform (into.getTransformToScaleToFit (0.0f, 0.0f, wf, hf / 4.0f, false));
        auto mirror = into;
        mirror.applyTransform (juce::AffineTransform::verticalFlip (mirror.getBounds().getHeight()).translated (0.0f, hf / 4.0f));
        mirror.applyTransform (mirror.getTransformToScaleToFit (0.0f, hf / 4.0f, wf, hf / 8.0f, false));
        into.addPath (mirror);
        into.applyTransform (juce::AffineTransform::translation (0.0f, hf / 2.0f));
    }
    into = onEdgeTableGrid (into);
}

// The result points into the default style sheet, which must outlive the frame that keeps it. The
// order of the tests sets the priority: an empty or busy clip comes before the play mode unless
// the player is recording.
const juce::DrawablePath* SamplerPad::chooseIcon (SamplePlayer& p, bool loaded) const
{
    auto* style = StyleSheet::getDefault();
    if (style == nullptr)
        return nullptr;
    const bool recording = p.isRecording.load(), stacking = p.isStacking.load();
    const bool clipBusy = p.clip != nullptr && (p.clip->isLoading.load() || p.clip->isThreadRunning());
    if (! recording && (clipBusy || ! loaded))
        return p.armToRec ? &style->recordIcon : &style->folderIcon;
    if (p.playMode.load() == 0)
        return recording || stacking ? &style->recordIcon : &style->loopIcon;
    if (recording)
        return &style->recordIcon;
    if (stacking)
        return &style->loopIcon;
    if (p.isPlaying())
    {
        const double rate = juce::jmax (1.0, sharedData->currentSampleRate.load());
        // While playing, a clip longer than a minute shows the stop icon: at 48000 Hz, one of more
        // than 2880000 samples. The rate is at least 1, so a missing one cannot make the limit 0.
        return (double) p.getClipLength() > 60.0 * rate ? &style->stopIcon : &style->playIcon;
    }
    return &style->playIcon;
}

// Fills f and nextEnvelope from the player's present state without drawing. The caller must swap
// nextEnvelope into waveformPath afterwards, because the next call reuses the path from there.
void SamplerPad::makeFrame (SamplePlayer& p, juce::Colour state, float level, Frame& f)
{
    const int w = getWidth(), h = getHeight();
    const float wf = (float) w, hf = (float) h;
    const auto accent = findColour (10005);
    // Starting from an empty frame leaves the ring, envelope and icon at their defaults in the
    // branches that do not set them.
    f = {};
    f.size = { w, h };

    refreshColors();
    auto base = state.interpolatedWith (accent, 0.5f);
    if (isMouseOver())
        base = base.withMultipliedBrightness (1.3f);

    // The body is lit from the middle of the monitor the pad is on.
    const auto screen = getScreenBounds();
    f.screenPosition = screen.getPosition();
    const auto monitor = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screen);
    const auto area = monitor != nullptr ? monitor->userArea : juce::Rectangle<int> (0, 0, 1920, 1080);
    const auto c = screen.getCentre(), m = area.getCentre();
    // Angle and distance place the gradient's centre towards the middle of the monitor. A pad 80
    // wide whose centre lies 480 px to the right on a monitor 1920 wide gets d = 0.25 and an angle
    // of 270 degrees, so p1.x is 40 - 20 = 20, left of the pad's middle.
    const float a = std::atan2 ((float) (c.x - m.x), (float) (m.y - c.y)) + juce::MathConstants<float>::pi;
    const float d = (float) (int) c.getDistanceFrom (m) / (float) juce::jmax (1, area.getWidth());
    const juce::Point<float> p1 (wf / 2.0f + wf * d * std::sin (a), hf / 2.0f - wf * d * std::cos (a));
    f.body = juce::ColourGradient (base.withMultipliedBrightness (0.5f), p1, base.withMultipliedBrightness (0.1f).withRotatedHue (0.1f),
                                   p1 + juce::Point<float> (wf / 2.0f, hf / 2.0f), true);

    // Hover and focus each pull the colour towards the accent, so a focused pad under a drag gets
    // both steps.
    if (dragHover)
        base = base.interpolatedWith (accent, 0.6f);
    const bool focused = p.isFocused();
    if (focused)
        base = base.interpolatedWith (accent, 0.6f);
    f.border = juce::ColourGradient (base, wf / 2.0f, hf / 2.0f, base.withMultipliedBrightness (1.5f).withRotatedHue (0.1f), wf, hf, true);

    const bool loaded = p.isLoaded();
    const float progress = (float) p.apiAdaptor.downloadProgress.load() / 100.0f;
    // The ring takes the place of envelope and icon, but only once some progress is known; until
    // then the pad looks as usual.
    if (p.isDownloading() && progress > 0.0f)
    {
        f.ring = progress;
        f.ringColour = base.withRotatedHue (0.1f + 0.2f * progress).getARGB();
        // The envelope is carried along unchanged, so the swap that follows does not lose it.
        nextEnvelope = waveformPath;
    }
    else
    {
        // An emptied envelope also makes the next loaded clip build its own, through the isEmpty()
        // test below.
        if (! loaded)
            nextEnvelope.clear();
        else
        {
            // A pad that neither plays nor records keeps the envelope it has, which spares the RMS
            // look-ups.
            if (p.isPlaying() || p.isRecording.load() || waveformPath.isEmpty())
                rebuildEnvelope (p, w, h, nextEnvelope);
            else
                nextEnvelope = waveformPath;

            f.envelope = true;
            const auto sc = state.interpolatedWith (state.withBrightness (1.0f), 0.5f);
            // The level tints by at most a third for a level of 1, and raises the brightness from
            // 0.8 towards 1.
            const auto lc = sc.interpolatedWith (juce::Colours::green, level / 3.0f).withBrightness (0.8f + 0.2f * level);
            auto fill = focused ? base.withMultipliedBrightness (0.6f) : lc.withMultipliedBrightness (0.4f);
            const auto paper = juce::LookAndFeel::getDefaultLookAndFeel().findColour (10021);
            // A background whose brightest channel is at least half, 128 of 255, gets a brighter
            // fill, which also replaces the one chosen for focus. Red for recording or stacking
            // comes last and covers either.
            if (juce::jmax (paper.getRed(), paper.getGreen(), paper.getBlue()) / 255.0f >= 0.5f)
                fill = lc.withMultipliedBrightness (1.3f);
            if (p.isRecording.load() || p.isStacking.load())
                fill = fill.interpolatedWith (juce::Colours::red, 0.9f);

            f.envelopeFill = juce::ColourGradient (fill.withBrightness (0.1f + 0.25f * level), wf / 2.0f, hf / 2.0f,
                                                   fill.withAlpha ((juce::uint8) 0x26).withBrightness (0.05f), wf, hf / 2.0f, true);
            const auto s = fill.withMultipliedBrightness (1.5f).withRotatedHue (0.1f).withMultipliedSaturation (1.3f);
            f.envelopeStroke = juce::ColourGradient (s, wf / 2.0f, hf / 2.0f, s.withAlpha ((juce::uint8) 0x0d), wf, hf / 2.0f, true);
        }

        // Followed by the mouse callbacks: asking for the pointer here is a window-system round trip.
        if (pointerInLaunchArea)
            base = base.withMultipliedBrightness (1.6f).withMultipliedSaturation (1.6f).withRotatedHue (0.05f);

        // The launch area's highlight reaches only the icon's colours, since the body and border
        // gradients were taken from base earlier.
        f.icon = chooseIcon (p, loaded);
        f.iconStroke = base.withMultipliedBrightness (1.5f).getARGB();
        f.iconFill = base.withMultipliedBrightness (0.6f).getARGB();
    }

    f.unlistedMark = showsUnlistedMark (p, loaded);
    f.shine = findColour (StyleSheet::textColourId).getARGB();
}

void SamplerPad::paint (juce::Graphics& g)
{
    auto* p = player.get();
    if (p == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    // A paint the display did not ask for (a change of the player, the pointer, a size) draws
    // the present state; any other draws the frame on the screen, so parts of it agree.
    if (shownStale || shown.size != juce::Point<int> (getWidth(), getHeight()))
    {
        // An empty pad has no level to ask for and draws with 0.
        const float level = p->isLoaded() ? p->outNode.getOutputLevel (-1) : 0.0f;
        makeFrame (*p, p->getStateColour(), level, shown);
        // makeFrame() wrote straight into the shown frame, so only the envelope still has to
        // change places.
        std::swap (waveformPath, nextEnvelope);
        shownStale = false;
    }

    const int w = getWidth(), h = getHeight();
    const float wf = (float) w, hf = (float) h;
    // The shapes are made as Graphics makes them for a filled and a stroked rounded rectangle.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (shapedSize != juce::Point<int> (w, h) || shapedScale != pixelScale)
    {
        // Size and scale are noted with the shapes, which are then reused until either changes.
        shapedSize = { w, h };
        shapedScale = pixelScale;
        body.clear();
        body.addRoundedRectangle (0.0f, 0.0f, wf, hf, 4.0f);
        juce::Path edge;
        // The edge is inset by 1, so its 1.5 wide stroke runs from 0.25 to 1.75 and is not cut off
        // at the pad's bounds.
        edge.addRoundedRectangle (1.0f, 1.0f, wf - 2.0f, hf - 2.0f, 4.0f);
        border.clear();
        juce::PathStrokeType (1.5f).createStrokedPath (border, edge, {}, pixelScale);
    }
    bodyShade.fillPath (g, body, shown.body, w, h);
    borderShade.fillPath (g, border, shown.border, w, h);

    if (shown.ring > 0.0f)
    {
        const int inset = w / 6;
        juce::Path ring;
        // The segment starts at the top and runs clockwise, with a hole of three quarters of its
        // size; a progress of 0.5 fills the right half.
        ring.addPieSegment ((float) inset, (float) inset, (float) (w - 2 * inset), (float) (h - 2 * inset), 0.0f,
                            juce::MathConstants<float>::twoPi * shown.ring, 0.75f);
        g.setColour (juce::Colour (shown.ringColour));
        g.fillPath (ring);
    }
    else
    {
        if (shown.envelope)
        {
            g.setGradientFill (shown.envelopeFill);
            g.fillPath (waveformPath);
            // Stroked as Graphics::strokePath strokes, and only when the envelope changes: a pad
            // repainted for its level or a neighbour draws the same outline again.
            if (envelopeStrokedFrom != waveformPath || envelopeStrokeScale != pixelScale)
            {
                envelopeOutline.clear();
                juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
                    .createStrokedPath (envelopeOutline, waveformPath, {}, pixelScale);
                // The path itself is kept as the mark of what was stroked, so a changed envelope
                // is noticed by comparing the two.
                envelopeStrokedFrom = waveformPath;
                envelopeStrokeScale = pixelScale;
            }
            g.setGradientFill (shown.envelopeStroke);
            g.fillPath (envelopeOutline);
        }

        if (shown.icon != nullptr)
        {
            // Kept between paints, so its outline is stroked only when the icon changes.
            if (iconShape.getPath() != shown.icon->getPath())
                iconShape.setPath (shown.icon->getPath());
            iconShape.setStrokeFill (juce::Colour (shown.iconStroke));
            iconShape.setFill (juce::Colour (shown.iconFill));
            // On a pad of 100 x 100 the icon covers 4 to 44 both ways, inside the launch area that
            // a press there triggers.
            iconShape.drawWithin (g, juce::Rectangle<float> (4.0f, 4.0f, (float) (4 * w / 10), (float) (4 * h / 10)),
                                  juce::RectanglePlacement::stretchToFit, 1.0f);
        }
    }

    if (shown.unlistedMark)
    {
        g.setColour (juce::Colours::red);
        g.setFont (15.0f);
        g.drawText ("!", w - 20, 5, 15, 15, juce::Justification::centred, false);
    }

    // Drawn last, so the shine lies over everything above.
    paintShine (g, this, shineShade);
}
