/*
 * Builds a StyleSheet's icon set: each drawable member gets a path from IconPaths, plus the
 * stroke, fill and line width that the look beside it supplies. buildIcons is in effect a table of
 * applyIcon calls, in which state or colour variants of an icon share one path and differ in their
 * look. Several looks read the palette, so the palette must be set first and the icons built again
 * when it changes. A rebuild writes into the same members, so a drawable copied from one earlier
 * keeps its old colours.
 */
#include "ui/style/StyleSheet.h"
#include "ui/style/IconPaths.h"
#include <optional>

namespace
{
/** How one icon is coloured; an empty entry leaves the drawable's own value alone, so the
    icon's users can set it on their copies. */
struct IconLook
{
    // Looks are written by position as stroke, fill, thickness. The first two share a type, so
    // swapping them still compiles and simply exchanges outline and inside. Colour and
    // ColourGradient both convert to FillType, which lets the table mix them.
    std::optional<juce::FillType> stroke, fill;
    // Measured in the path's own units, so the visible line grows and shrinks with the icon when
    // it is scaled.
    std::optional<float> thickness;
};

// Replaces the path every time but writes only those parts of the look that hold a value. On a
// rebuild an empty entry therefore keeps whatever the member already has. A fresh DrawablePath
// starts with black fills and a zero-width stroke. The path is copied in, so one local path can
// serve several icons.
void applyIcon (juce::DrawablePath& icon, const juce::Path& path, const IconLook& look)
{
    // A transparent colour is still a value and overwrites the old fill; only an empty optional
    // skips the call.
    if (look.fill)
        icon.setFill (*look.fill);
    if (look.stroke)
        icon.setStrokeFill (*look.stroke);
    icon.setPath (path);
    // The joint and end styles of the stroke stay as they were. Zero is a value too, and it
    // switches the outline off.
    if (look.thickness)
        icon.setStrokeThickness (*look.thickness);
}

/** A gradient across a filter curve's 40-unit box that fades out at both ends. */
juce::FillType filterGradient (juce::Colour colour)
{
    // The gradient is linear and runs from x = 1 to x = 39 with equal y, so colour varies only
    // from left to right.
    juce::ColourGradient gradient (colour.withAlpha (0.0f), 1.0f, 0.0f, colour.withAlpha (0.0f), 39.0f, 0.0f, false);
    // The stops are fractions of the 38-unit span: 0.05 falls at x = 2.9 and 0.95 at x = 37.1.
    // Between them the colour holds steady at the alpha it was passed with.
    gradient.addColour (0.05, colour);
    gradient.addColour (0.95, colour);
    return gradient;
}
}   // namespace

// Needs textColour, backgroundColour and the outlineColourId entry to be current and typefaces to
// be non-null. buildColors calls it once those colours are stored.
void StyleSheet::buildIcons()
{
    using namespace juce;
    namespace C = juce::Colours;
    namespace shape = IconPaths;
    // Used where a part must not be painted. Unlike std::nullopt it replaces the drawable's own
    // value, which for a fresh fill would be solid black.
    const auto none = C::transparentBlack;
    const auto text = textColour;
    auto& random = Random::getSystemRandom();

    const auto power = shape::power();
    applyIcon (powerIcon, power, { C::grey, none, 1.0f });
    applyIcon (powerOnIcon, power, { C::gold, none, 1.0f });
    applyIcon (liveIcon, shape::lightningBolt(), { C::lightblue, C::lightblue.withAlpha (0.3f), 2.0f });

    // Idle and active differ only in the fill, half-transparent against solid, so the outline does
    // not shift when the state changes.
    const auto recordDisc = shape::recordDisc();
    applyIcon (recordIcon, recordDisc, { C::darkred, C::darkred.withAlpha (0.5f), 4.0f });
    applyIcon (recordOnIcon, recordDisc, { C::darkred, C::red, 4.0f });

    const auto largeDisc = shape::largeDisc();
    applyIcon (dotIcon, largeDisc, { C::lightblue.withAlpha (0.75f), C::blue.withAlpha (0.5f), 8.0f });
    applyIcon (dotOnIcon, largeDisc, { C::lightblue, C::blue, 8.0f });
    applyIcon (stackIcon, shape::stack(), { C::darkred, C::red.withAlpha (0.5f), 2.0f });

    const auto play = shape::playTriangle();
    applyIcon (playIcon, play, { C::green, C::darkgreen, 3.0f });
    applyIcon (pauseIcon, shape::pause(), { text, none, 5.0f });
    applyIcon (playOnIcon, play, { C::green, C::lightgreen, 3.0f });
    applyIcon (playOutlineIcon, play, { C::lightgrey, none, 3.0f });
    applyIcon (coinIcon, shape::coin(), { C::darkgoldenrod, C::goldenrod, 1.0f });

    const auto stop = shape::stopSquare();
    applyIcon (stopIcon, stop, { C::blue, C::darkblue, 3.0f });
    applyIcon (deleteIcon, shape::thinCross(), { C::red, none, 3.0f });
    applyIcon (nextIcon, shape::next(), { C::green, none, 5.0f });
    applyIcon (previousIcon, shape::previous(), { C::green, none, 5.0f });
    applyIcon (stopOnIcon, stop, { C::skyblue, C::blue, 3.0f });
    applyIcon (uploadIcon, shape::upload(), { C::white, none, 1.0f });
    applyIcon (downloadIcon, shape::download(), { C::white, none, 1.0f });
    applyIcon (folderPlusIcon, shape::folderPlus(), { C::white, none, 1.5f });
    // Filled with the background colour, so the shape looks hollow on a plain background yet still
    // covers whatever is drawn behind it.
    applyIcon (shareIcon, shape::share(), { text, backgroundColour, 1.0f });
    // The tray icons set a stroke colour but no width. Their fill is transparent, so the outline
    // is all there is to see, and a copy drawn with zero width shows nothing.
    applyIcon (trayRightIcon, shape::trayRight(), { C::green, none, std::nullopt });
    applyIcon (trayLeftIcon, shape::trayLeft(), { C::yellowgreen, none, std::nullopt });
    applyIcon (clearIcon, shape::clear(), { text, std::nullopt, 6.0f });

    const auto loop = shape::loop();
    applyIcon (loopDarkGreenIcon, loop, { C::darkgreen, none, 3.0f });
    applyIcon (loopIcon, loop, { text, none, 3.0f });
    applyIcon (loopYellowGreenIcon, loop, { C::yellowgreen, none, 3.0f });

    const auto target = shape::target();
    applyIcon (targetWhiteIcon, target, { C::white, none, 2.0f });
    applyIcon (targetIcon, target, { text, none, 2.0f });
    applyIcon (targetYellowGreenIcon, target, { C::yellowgreen, none, 2.0f });

    const auto mute = shape::mute();
    applyIcon (muteIcon, mute, { text, none, 4.0f });
    applyIcon (muteOnIcon, mute, { C::red, none, 3.0f });

    const auto ramp = shape::ramp();
    // The outline colour is looked up by id here, so the id has to be registered before the icons
    // are built.
    applyIcon (rampIcon, ramp, { findColour (outlineColourId), std::nullopt, 4.0f });
    applyIcon (rampGoldenrodIcon, ramp, { C::goldenrod, std::nullopt, 4.0f });

    // Runs straight down from y = 0 to y = 20, from light grey at brightness 0.8 to dark grey at
    // 0.2.
    const ColourGradient swapGradient (C::grey.withBrightness (0.8f), 0.0f, 0.0f, C::grey.withBrightness (0.2f), 0.0f, 20.0f, false);
    applyIcon (swapIcon, shape::swap(), { swapGradient, std::nullopt, 1.0f });

    const auto forward = shape::forward();
    applyIcon (forwardIcon, forward, { text, std::nullopt, 3.0f });
    applyIcon (forwardLightBlueIcon, forward, { C::lightblue, std::nullopt, 3.0f });
    const auto back = shape::back();
    applyIcon (backIcon, back, { text, std::nullopt, 3.0f });
    applyIcon (backLightBlueIcon, back, { C::lightblue, std::nullopt, 3.0f });

    applyIcon (windowIcon, shape::window(), { text, none, 1.0f });
    const auto list = shape::list();
    applyIcon (listIcon, list, { C::grey, none, 4.0f });
    applyIcon (listGoldIcon, list, { C::gold, none, 4.0f });
    // The frame menu's bars, solid in the palette's text colour: drawn small, outlines alone
    // would blur into the header of a light palette.
    applyIcon (menuIcon, shape::menu(), { text, text, 1.5f });

    const auto copy = shape::copy();
    applyIcon (copyIcon, copy, { C::grey, C::grey.withAlpha (0.33f), 2.0f });
    applyIcon (copyLemonChiffonIcon, copy, { C::lemonchiffon, C::lemonchiffon.withAlpha (0.5f), 2.0f });

    const auto arrowUp = shape::arrowUp();
    const auto arrowDown = shape::arrowDown();
    applyIcon (arrowUpIcon, arrowUp, { C::white, none, 5.0f });
    applyIcon (arrowRightIcon, shape::arrowRight(), { C::white, none, 5.0f });
    applyIcon (arrowUpGoldenrodIcon, arrowUp, { C::goldenrod, none, 5.0f });
    applyIcon (arrowDownIcon, arrowDown, { C::white, none, 5.0f });
    applyIcon (arrowDownGoldenrodIcon, arrowDown, { C::goldenrod, none, 5.0f });

    const auto home = shape::home();
    applyIcon (homeIcon, home, { C::lightblue, C::lightblue.withAlpha (0.3f), 2.0f });
    applyIcon (homeGoldIcon, home, { C::gold, C::gold.withAlpha (0.3f), 5.0f });
    applyIcon (starIcon, shape::star(), { C::lightblue, none, 2.0f });
    applyIcon (keyboardIcon, shape::keyboard(), { C::lightgreen, none, 1.0f });
    // withBrightness sets an absolute level: salmon's brightness of about 0.98 drops to 0.5,
    // giving a darker fill of the same hue.
    applyIcon (speakerIcon, shape::speaker(), { C::salmon, C::salmon.withBrightness (0.5f), 1.5f });
    applyIcon (gridIcon, shape::grid(), { C::lightgrey, none, 1.0f });
    // Zero thickness means no outline is drawn, so the shape shows by its fill alone.
    applyIcon (plusIcon, shape::plus(), { text, text, 0.0f });
    applyIcon (crossIcon, shape::cross(), { C::lightblue, none, 2.0f });
    applyIcon (pencilIcon, shape::pencil(), { C::yellow, none, 2.0f });
    applyIcon (folderIcon, shape::folder(), { C::white, none, 1.5f });
    applyIcon (fileIcon, shape::file(), { C::white, none, 1.0f });
    applyIcon (metronomeIcon, shape::metronome(), { C::gold, C::gold.withAlpha (0.5f), 1.33f });
    // The path is made with the shared system generator, so its shape may differ from one build to
    // the next.
    applyIcon (fadersIcon, shape::faders (random), { C::silver, none, 1.2f });
    applyIcon (lockIcon, shape::lock(), { C::gold, C::gold.withAlpha (0.5f), 2.0f });
    // The glyph comes from the semi-bold typeface, so typefaces is dereferenced here and must
    // already be loaded.
    applyIcon (dollarIcon, shape::dollar (typefaces->semiBold), { C::green, C::green, std::nullopt });
    applyIcon (checkIcon, shape::check(), { C::green, C::green, std::nullopt });
    applyIcon (searchIcon, shape::search(), { C::white, none, 1.0f });
    applyIcon (zoomInIcon, shape::zoomIn(), { C::white, none, 1.0f });
    // Only the fill is set; stroke colour and width stay as the drawable has them.
    applyIcon (cameraIcon, shape::camera(), { std::nullopt, C::deepskyblue.withSaturation (0.6f), std::nullopt });
    applyIcon (cloudIcon, shape::cloud(), { C::beige, C::beige.withAlpha (0.6f), 2.0f });
    applyIcon (bookIcon, shape::book(), { C::white, none, 1.0f });
    applyIcon (userIcon, shape::user(), { C::lightgrey, C::grey.withAlpha (0.5f), 1.0f });
    applyIcon (adsrIcon, shape::adsr(), { C::orange, none, 1.0f });
    applyIcon (slidersIcon, shape::sliders(), { C::lightgrey, none, 2.0f });
    // Its one user recolours a copy.
    applyIcon (noiseIcon, shape::noise (random), {});
    applyIcon (lfoIcon, shape::lfo(), { C::white, none, 1.5f });

    // Runs along the diagonal from (0, 0) to (10, 10). A point's colour depends on x + y: (10, 0)
    // and (0, 10) both lie halfway between red and blue.
    const ColourGradient redToBlue (C::red, 0.0f, 0.0f, C::blue, 10.0f, 10.0f, false);
    applyIcon (colorsIcon, shape::colourSquare(), { redToBlue, redToBlue, 2.0f });
    applyIcon (gearIcon, shape::gear(), { C::grey, C::grey.withAlpha (0.6f), 1.2f });
    applyIcon (reloadIcon, shape::reload(), { C::lightgreen, none, 4.0f });
    applyIcon (stepSeqIcon, shape::stepSeq(), { C::lightgreen, C::green, 1.0f });
    applyIcon (envFollowerIcon, shape::envFollower(), { C::lightgrey.withAlpha (0.8f), none, 1.0f });
    applyIcon (automationIcon, shape::automation(), { C::lightblue, none, 1.0f });

    // One look serves all the filter curves, which relies on their paths sharing the same
    // horizontal extent. The area under the curve uses the outline's colour at a third of its
    // opacity, and both fade out at the same places.
    const IconLook filterLook { filterGradient (text), filterGradient (text.withAlpha (0.33f)), 1.0f };
    applyIcon (lowPassIcon, shape::lowPass(), filterLook);
    applyIcon (highPassIcon, shape::highPass(), filterLook);
    applyIcon (bandPassIcon, shape::bandPass(), filterLook);
    applyIcon (notchIcon, shape::notch(), filterLook);
    applyIcon (lowShelfIcon, shape::lowShelf(), filterLook);
    applyIcon (highShelfIcon, shape::highShelf(), filterLook);
    applyIcon (peakIcon, shape::peak(), filterLook);
}
