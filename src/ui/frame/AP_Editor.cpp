/*
 * Wraps a plug-in's own editor in the header frame and keeps window size, header scale and
 * settings in step. The constructor reads the saved width and, for the product, the seed; the
 * destructor writes them back, both under settingsLock. In between, resized() turns the window's
 * width into a header scale and corrects the height, and childBoundsChanged() leads back into it
 * when the header changes size, so each pass must settle on bounds that no longer change. The
 * timer asks for a new vignette after the window moved.
 */
#include "ui/frame/AP_Editor.h"
#include "framework/InternalPlugin.h"
#include "platform/StandaloneNotice.h"
#include "ui/style/StyleSheet.h"

AP_Editor::AP_Editor (juce::Component* nativeEditor, juce::AudioPluginInstance* owner)
    : AudioProcessorEditor (owner),
      DisplayTimer (static_cast<juce::Component&> (*this)),
      header (nativeEditor, owner),
      processor (dynamic_cast<InternalPlugin*> (owner))
{
    addAndMakeVisible (header);
    parentHierarchyChanged();

    auto tree = settings();
    auto& style = StyleSheet::installIfMissing();

    if (processor->isProductProcessor)
    {
        juce::String seed;
        bool stored = false;
        {
            // A missing property yields the current colour as text, so the palette is then rebuilt
            // from the colour it already has; `stored` keeps the two cases apart for
            // restoredStoredSeed(). buildColors() runs after the lock is released.
            const juce::ScopedLock sl (sharedData->settingsLock);
            stored = tree.hasProperty ("UISeedColor");
            seed = tree.getProperty ("UISeedColor", seedText (findColour (10021))).toString();
        }
        if (seed.isNotEmpty())
            style.buildColors (juce::Colour (parseSeed (seed)));
        storedSeedApplied = stored && seed.isNotEmpty();
        // Reaches the header too, as it is already a child, so that
        // AP_Layout::lookAndFeelChanged() takes a new copy of the menu icon.
        if (auto* top = getTopLevelComponent())
            top->sendLookAndFeelChange();

        addChildComponent (debugToggle);
        debugToggle.setButtonText ("D2D");
        debugToggle.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
        debugToggle.setColour (juce::TextButton::buttonOnColourId, juce::Colours::green);
        debugToggle.setColour (10020, juce::Colours::green);
        debugToggle.setClickingTogglesState (true);
        debugToggle.setToggleState (false, juce::dontSendNotification);
    }

    const bool mini = header.content != nullptr && (bool) header.content->getProperties().getWithDefault ("miniview", false);
    const int w = header.getWidth(), h = header.getHeight();
    if (mini)
        setResizeLimits ((int) (w * 0.25), (int) (h * 0.25), (int) (w * 2.5), (int) (h * 2.5));
    else
        setResizeLimits (w, h, (int) (w * 2.5), (int) (h * 2.5));
    setResizable (true, true);
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio (headerAspect());

    int width = 0;
    {
        const juce::ScopedLock sl (sharedData->settingsLock);
        width = (int) tree.getProperty ("width", (int) baseWidth());
    }
    // Only the width is restored, as the height follows from the header's aspect; a stored width
    // of 0 or less leaves the window as it is.
    if (width > 0)
    {
        const float aspect = headerAspect();
        setBounds (getX(), getY(), width, (int) ((float) width / aspect));

        // The tallest display sets the limit: with 1040 px usable, a taller window becomes 988 px
        // high and keeps its aspect. An empty display list leaves this at 0 and skips the check.
        int tallest = 0;
        for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
            tallest = juce::jmax (tallest, display.userArea.getHeight());
        if (tallest > 0 && getHeight() > tallest)
            setSize ((int) (aspect * 0.95 * tallest), (int) (0.95 * tallest));
        header.resized();
    }

    addMouseListener (this, true);
    startTimer (66);
}

AP_Editor::~AP_Editor()
{
    removeMouseListener (this);
    auto tree = settings();
    // Without a default style sheet nothing is saved, not even the size. settings() asks the
    // processor for its name, so the processor must still exist here.
    if (auto* style = StyleSheet::getDefault())
    {
        const juce::ScopedLock sl (sharedData->settingsLock);
        tree.setProperty ("UISeedColor", seedText (style->findColour (10021)), nullptr);
        tree.setProperty ("contrast", (double) style->contrast, nullptr);
        tree.setProperty ("sat", (double) style->saturation, nullptr);
        tree.setProperty ("width", getWidth(), nullptr);
        tree.setProperty ("height", getHeight(), nullptr);
    }
}

juce::ValueTree AP_Editor::settings()
{
    // The lock covers the look-up only: a ValueTree is a handle on shared data, so callers lock
    // again around their reads and writes.
    const juce::ScopedLock sl (sharedData->settingsLock);
    return sharedData->getSettingsFor (processor->getName());
}

float AP_Editor::baseWidth() const noexcept { return juce::jmax (1.0f, header.contentSize.x); }

float AP_Editor::headerAspect() const noexcept
{
    return (float) juce::jmax (1, header.getWidth()) / (float) juce::jmax (1, header.getHeight());
}

juce::uint32 AP_Editor::parseSeed (const juce::String& text) noexcept
{
    // Each digit shifts the earlier ones up by four bits, so "1ff112233" keeps its last eight
    // digits. A "0x" prefix does no harm, and an empty text gives 0.
    juce::uint32 value = 0;
    for (auto ch : text)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (ch);
        if (digit >= 0)
            value = value * 16u + (juce::uint32) digit;
    }
    return value;
}

juce::String AP_Editor::seedText (juce::Colour colour)
{
    return juce::String::toHexString ((juce::int64) colour.getARGB()).toLowerCase();
}

juce::uint8 AP_Editor::vignetteAlpha (int width) noexcept
{
    float f = 0.0f;
    // The ramp meets both ends without a jump: 500 px gives 0, 650 px gives 0.25 and so alpha 64,
    // and 800 px gives 0.5 and so 128.
    if (width >= 800)
        f = 0.5f;
    else if (width >= 500)
        f = (float) (width - 500) * 0.5f / 300.0f;
    if (f <= 0.0f)
        return 0;
    return (juce::uint8) std::nearbyint (f * 255.0f);
}

//==============================================================================
void AP_Editor::resized()
{
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio (juce::jmax (0.0f, headerAspect()));

    // The 12 px are the header's 8 px of margins and 4 more. With a content 600 px wide, a window
    // of 912 px gives 900 / 600 = 1.5; a header 429 px high then needs 429 * 1.5 + 4, cut to 647
    // px. The height test below ends the recursion that setBounds() starts.
    const float s = (float) (getWidth() - 12) / baseWidth();
    auto* content = header.content.get();
    if (s >= 1.0f)
    {
        header.miniView = false;
        header.setTransform (juce::AffineTransform::scale (s));
        header.resized();
        const float target = (float) (header.getY() + header.getHeight()) * s + 4.0f;
        if ((int) target != getHeight())
            setBounds (getX(), getY(), getWidth(), (int) target);
    }
    else if (content != nullptr && (bool) content->getProperties().getWithDefault ("miniview", false))
    {
        header.miniView = true;
        header.setTransform ({});
        header.resized();
    }
    else
    {
        // Below scale 1 a content without a mini view is not shrunk: the window goes back to the
        // header's unscaled size.
        header.setTransform ({});
        header.resized();
        setBounds (getX(), getY(), header.getWidth(), header.getHeight());
    }

    if (sharedData->debugMode.load() && debugToggle.getParentComponent() == this)
    {
        debugToggle.setVisible (true);
        debugToggle.setBounds (15, 40, 60, 30);
        debugToggle.toFront (false);
    }
}

void AP_Editor::childBoundsChanged (juce::Component* child)
{
    if (child == &header)
        resized();
}

juce::ColourGradient AP_Editor::vignette() const
{
    const auto bounds = getBounds();
    const juce::Point<float> c ((float) (bounds.getX() + bounds.getWidth() / 2), (float) (bounds.getY() + bounds.getHeight() / 2));
    const auto screen = getScreenBounds();
    juce::Point<float> m = screen.getCentre().toFloat();
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screen))
        m = display->userArea.getCentre().toFloat();
    const auto s = screen.getCentre().toFloat();
    // The centre moves half of the way towards the display's middle: a window 400 px left of it
    // gets its glow 200 px right of its own centre. The radius is the length of c.
    const auto p1 = c + (m - s) * 0.5f;
    const auto p2 = p1 + c;

    const auto background = findColour (10000);
    juce::ColourGradient gradient (juce::Colours::white.withAlpha ((juce::uint8) 18), p1,
                                   background.withAlpha (vignetteAlpha (getWidth())).withMultipliedBrightness (0.75f).withRotatedHue (0.05f),
                                   p2, true);
    // White fades out by 0.3 and the background colour starts at 0.33, so the change of hue
    // happens where both are fully transparent.
    gradient.addColour (0.3, juce::Colours::white.withAlpha ((juce::uint8) 0));
    gradient.addColour (0.33, background.withAlpha ((juce::uint8) 0).withRotatedHue (0.05f));
    return gradient;
}

void AP_Editor::paintOverChildren (juce::Graphics& g)
{
    // Only the area the frame repaints is blended.
    vignetteShade.fill (g, vignette(), getWidth(), getHeight());
}

void AP_Editor::timerCallback()
{
    auto* top = getTopLevelComponent();
    const auto position = top != nullptr ? top->getScreenPosition() : juce::Point<int>();
    const bool moved = position != lastWindowPosition;
    lastWindowPosition = position;
    showing.repaintIfShowing (moved);
    showing.pauseWhileHidden (*this);
}

void AP_Editor::parentHierarchyChanged()
{
    // The renderer choice: Linux peers offer one engine, so there is nothing to choose here.
    if (auto* peer = getPeer(); peer != nullptr && peer->getAvailableRenderingEngines().size() > 1)
        peer->setCurrentRenderingEngine (1);
    fitStandaloneNoticeButton (*this);
}

//==============================================================================
void AP_Editor::mouseDown (const juce::MouseEvent&) { followPress (true); }
void AP_Editor::mouseUp (const juce::MouseEvent&) { followPress (false); }

void AP_Editor::followPress (bool pressed)
{
    // Live has to be exactly 1 for a press to count. A value already at its target is not sent
    // again, though the gesture calls are still made.
    auto* live = processor->liveParam.getValueObject();
    if (live == nullptr || live->value.load() != 1.0f)
        return;

    auto& enabled = processor->enabledParam;
    const float target = pressed ? 1.0f : 0.0f;
    if (pressed)
        enabled.startGesture();
    else
        enabled.endGesture();
    if (enabled.getValue() != target)
        enabled.updateValue (target, false, 0.0);
}
