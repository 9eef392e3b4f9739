/*
 * Checks the icons of StyleSheet: their number, bounds, random parts and colours, and which of
 * them a modulator shows. A table of member pointers lets one loop visit the same icons on
 * whichever sheet a test has built. Calling buildIcons() or buildColors() changes the icons in
 * place, so a test that compares before and after copies their state first. The fader knobs and
 * the noise are drawn at random and are checked by rules instead of fixed shapes.
 */
#include "parameters/ParameterAutomator.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

#include <set>

namespace
{
// A pointer to member is not tied to an object, so one table serves every sheet. The name labels
// failures and is the key for the sets of the palette test.
struct IconMember
{
    const char* name;
    juce::DrawablePath StyleSheet::*member;
};

// clang-format off
#define VARNOCK_ICON(n) IconMember { #n, &StyleSheet::n }
// The macro makes name and pointer from the same word, so they cannot drift apart. The table is
// kept by hand: an icon added here also changes the count expected below.
const IconMember allIcons[] = {
    VARNOCK_ICON (powerIcon), VARNOCK_ICON (powerOnIcon), VARNOCK_ICON (liveIcon), VARNOCK_ICON (recordIcon),
    VARNOCK_ICON (recordOnIcon), VARNOCK_ICON (dotIcon), VARNOCK_ICON (dotOnIcon), VARNOCK_ICON (stackIcon),
    VARNOCK_ICON (playIcon), VARNOCK_ICON (pauseIcon), VARNOCK_ICON (playOnIcon), VARNOCK_ICON (playOutlineIcon),
    VARNOCK_ICON (coinIcon), VARNOCK_ICON (stopIcon), VARNOCK_ICON (deleteIcon), VARNOCK_ICON (nextIcon),
    VARNOCK_ICON (previousIcon), VARNOCK_ICON (stopOnIcon), VARNOCK_ICON (uploadIcon), VARNOCK_ICON (downloadIcon),
    VARNOCK_ICON (folderPlusIcon), VARNOCK_ICON (shareIcon), VARNOCK_ICON (trayRightIcon), VARNOCK_ICON (trayLeftIcon),
    VARNOCK_ICON (clearIcon), VARNOCK_ICON (loopDarkGreenIcon), VARNOCK_ICON (loopIcon), VARNOCK_ICON (loopYellowGreenIcon),
    VARNOCK_ICON (targetWhiteIcon), VARNOCK_ICON (targetIcon), VARNOCK_ICON (targetYellowGreenIcon), VARNOCK_ICON (muteIcon),
    VARNOCK_ICON (muteOnIcon), VARNOCK_ICON (rampIcon), VARNOCK_ICON (rampGoldenrodIcon), VARNOCK_ICON (swapIcon),
    VARNOCK_ICON (forwardIcon), VARNOCK_ICON (forwardLightBlueIcon), VARNOCK_ICON (backIcon), VARNOCK_ICON (backLightBlueIcon),
    VARNOCK_ICON (windowIcon), VARNOCK_ICON (listIcon), VARNOCK_ICON (listGoldIcon), VARNOCK_ICON (menuIcon),
    VARNOCK_ICON (copyIcon), VARNOCK_ICON (copyLemonChiffonIcon), VARNOCK_ICON (arrowUpIcon), VARNOCK_ICON (arrowRightIcon),
    VARNOCK_ICON (arrowUpGoldenrodIcon), VARNOCK_ICON (arrowDownIcon), VARNOCK_ICON (arrowDownGoldenrodIcon),
    VARNOCK_ICON (homeIcon), VARNOCK_ICON (homeGoldIcon), VARNOCK_ICON (starIcon), VARNOCK_ICON (keyboardIcon),
    VARNOCK_ICON (speakerIcon), VARNOCK_ICON (gridIcon), VARNOCK_ICON (plusIcon), VARNOCK_ICON (crossIcon),
    VARNOCK_ICON (pencilIcon), VARNOCK_ICON (folderIcon), VARNOCK_ICON (fileIcon), VARNOCK_ICON (metronomeIcon),
    VARNOCK_ICON (fadersIcon), VARNOCK_ICON (lockIcon), VARNOCK_ICON (dollarIcon), VARNOCK_ICON (checkIcon),
    VARNOCK_ICON (searchIcon), VARNOCK_ICON (zoomInIcon), VARNOCK_ICON (cameraIcon), VARNOCK_ICON (cloudIcon),
    VARNOCK_ICON (bookIcon), VARNOCK_ICON (userIcon), VARNOCK_ICON (adsrIcon), VARNOCK_ICON (slidersIcon),
    VARNOCK_ICON (noiseIcon), VARNOCK_ICON (lfoIcon), VARNOCK_ICON (colorsIcon), VARNOCK_ICON (gearIcon),
    VARNOCK_ICON (reloadIcon), VARNOCK_ICON (stepSeqIcon), VARNOCK_ICON (envFollowerIcon), VARNOCK_ICON (automationIcon),
    VARNOCK_ICON (lowPassIcon), VARNOCK_ICON (highPassIcon), VARNOCK_ICON (bandPassIcon), VARNOCK_ICON (notchIcon),
    VARNOCK_ICON (lowShelfIcon), VARNOCK_ICON (highShelfIcon), VARNOCK_ICON (peakIcon),
};
// clang-format on
#undef VARNOCK_ICON

// Holds copies, not references, because the next build overwrites the icon it was taken from.
struct IconState
{
    juce::Path path;
    juce::FillType fill, stroke;
    float thickness;
};

IconState stateOf (const juce::DrawablePath& icon)
{
    return { icon.getPath(), icon.getFill(), icon.getStrokeFill(), icon.getStrokeType().getStrokeThickness() };
}

/** Knob heights of the faders icon: its 3-unit-wide, 1-unit-high sub-paths. */
std::vector<float> knobHeights (const juce::Path& faders)
{
    std::vector<float> heights;
    juce::Path subPath;
    // Ends the sub-path collected so far: if it measures 3 by 1 within a small tolerance, its
    // centre is kept, so one from y 4.5 to 5.5 gives 5. The path is emptied in either case, ready
    // for the next one.
    const auto take = [&] {
        const auto b = subPath.getBounds();
        if (! subPath.isEmpty() && std::abs (b.getWidth() - 3.0f) < 1.0e-4f && std::abs (b.getHeight() - 1.0f) < 1.0e-4f)
            heights.push_back (b.getCentreY());
        subPath.clear();
    };
    // Only starts and straight lines are copied. Closing a sub-path adds no point, so the bounds
    // of a straight-edged knob are complete without it.
    for (juce::Path::Iterator it (faders); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
        {
            // A new start is the sign that the previous sub-path is complete, so it is measured
            // before the new point goes in. At the first start nothing is collected yet and take()
            // keeps nothing.
            take();
            subPath.startNewSubPath (it.x1, it.y1);
        }
        else if (it.elementType == juce::Path::Iterator::lineTo)
            subPath.lineTo (it.x1, it.y1);
    }
    // No further start follows the last sub-path, so it has to be measured here.
    take();
    return heights;
}
}   // namespace

TEST (StyleSheetIcons, TheSetHasNinetyDrawnIcons)
{
    // The constructor alone must have built the icons, as no build call follows.
    StyleSheet sheet;
    EXPECT_EQ (std::size (allIcons), 90u);
    for (const auto& icon : allIcons)
        EXPECT_FALSE ((sheet.*icon.member).getPath().isEmpty()) << icon.name;
}

TEST (StyleSheetIcons, LonePointsAndStretchingFixTheBounds)
{
    StyleSheet sheet;
    // The rectangles are compared exactly, without tolerance. The one for the LFO icon is centred
    // on zero in height, from -12 to 12.
    const std::pair<const juce::DrawablePath*, juce::Rectangle<float>> cases[] = {
        { &sheet.plusIcon, { 0.0f, 0.0f, 20.0f, 20.0f } },
        { &sheet.keyboardIcon, { 0.0f, 0.0f, 24.0f, 15.0f } },
        { &sheet.lfoIcon, { 0.0f, -12.0f, 20.0f, 24.0f } },
        { &sheet.noiseIcon, { 0.0f, 0.0f, 200.0f, 100.0f } },
    };
    // The noise differs from build to build; repeating shows that its bounds stay fixed whatever
    // shape comes out.
    for (int build = 0; build < 20; ++build)
    {
        sheet.buildIcons();
        for (const auto& [icon, bounds] : cases)
            EXPECT_EQ (icon->getPath().getBounds(), bounds) << icon->getPath().getBounds().toString();
    }
    EXPECT_EQ (sheet.powerIcon.getPath().getBounds().getY(), -0.5f);
}

TEST (StyleSheetIcons, FaderKnobsSitAtRandomWholeHeights)
{
    StyleSheet sheet;
    std::set<float> seen;
    // Each build places four knobs, so 200 builds give 800 draws. With 16 equally likely heights,
    // the chance of one never turning up is far too small to make the test flaky.
    for (int build = 0; build < 200; ++build)
    {
        sheet.buildIcons();
        const auto heights = knobHeights (sheet.fadersIcon.getPath());
        // Knobs are recognised by their size alone, so the count confirms that these four and no
        // other sub-paths were picked up.
        ASSERT_EQ (heights.size(), 4u);
        for (float k : heights)
        {
            EXPECT_EQ (k, std::floor (k));
            EXPECT_GE (k, 2.0f);
            EXPECT_LE (k, 17.0f);
            seen.insert (k);
        }
    }
    // Whole numbers from 2 to 17, both ends included, are 16 values, and each has to turn up.
    EXPECT_EQ (seen.size(), 16u);
}

TEST (StyleSheetIcons, APaletteChangeRecoloursExactlyThePaletteIcons)
{
    StyleSheet sheet;
    // The two base colours, dark here and light below, are far apart, so a colour that follows the
    // palette comes out clearly different.
    sheet.buildColors (juce::Colour (0xff203040));
    std::map<std::string, IconState> before;
    for (const auto& icon : allIcons)
        before[icon.name] = stateOf (sheet.*icon.member);

    sheet.buildColors (juce::Colour (0xffe0d0b0));
    const std::set<std::string> textIcons { "pauseIcon", "shareIcon", "clearIcon", "loopIcon", "targetIcon", "muteIcon",
                                            "forwardIcon", "backIcon", "windowIcon", "plusIcon", "menuIcon" };
    const std::set<std::string> filterIcons { "lowPassIcon", "highPassIcon", "bandPassIcon", "notchIcon",
                                              "lowShelfIcon", "highShelfIcon", "peakIcon" };
    // The shapes of these two may change when the colours are rebuilt, so their paths are left out
    // of the comparison.
    const std::set<std::string> randomIcons { "fadersIcon", "noiseIcon" };

    for (const auto& icon : allIcons)
    {
        SCOPED_TRACE (icon.name);
        const auto& now = sheet.*icon.member;
        const auto& old = before[icon.name];
        // The ramp icon stands apart from both sets because it follows the outline colour, not the
        // text colour.
        const bool recoloured = textIcons.count (icon.name) > 0 || filterIcons.count (icon.name) > 0
                                || std::string (icon.name) == "rampIcon";
        // Works in both directions: it fails when a palette icon keeps its colours and also when a
        // fixed icon changes.
        EXPECT_EQ (now.getStrokeFill() != old.stroke || now.getFill() != old.fill, recoloured);
        EXPECT_EQ (now.getStrokeType().getStrokeThickness(), old.thickness);
        if (randomIcons.count (icon.name) == 0)
        {
            EXPECT_EQ (now.getPath(), old.path);
        }
        if (textIcons.count (icon.name) > 0)
        {
            EXPECT_EQ (now.getStrokeFill().colour, sheet.textColour);
        }
        if (filterIcons.count (icon.name) > 0)
        {
            // The filter icons are stroked with a gradient, and its second colour is the one that
            // has to match the text colour.
            EXPECT_EQ (now.getStrokeFill().gradient->getColour (1), sheet.textColour);
        }
    }
    // Besides their strokes, these two text icons have fills that follow the palette: background
    // colour for one, text colour for the other.
    EXPECT_EQ (sheet.shareIcon.getFill().colour, sheet.backgroundColour);
    EXPECT_EQ (sheet.plusIcon.getFill().colour, sheet.textColour);
    EXPECT_EQ (sheet.rampIcon.getStrokeFill().colour, sheet.findColour (StyleSheet::outlineColourId));
}

TEST (StyleSheetIcons, ModulatorKindsShowTheirIconsAndUnknownKindsNone)
{
    StyleSheet sheet;
    AutoMod mod;
    // The kinds 6 and -1 lie just outside the known range at either end and must give no icon.
    const std::pair<int, const juce::DrawablePath*> cases[] = {
        { 0, &sheet.plusIcon },
        { 1, &sheet.lfoIcon },
        { 2, &sheet.envFollowerIcon },
        { 3, &sheet.adsrIcon },
        { 4, &sheet.stepSeqIcon },
        { 5, &sheet.powerOnIcon },
        { 6, nullptr },
        { -1, nullptr },
    };
    for (const auto& [kind, icon] : cases)
    {
        mod.modType = kind;
        // Having no icon means an empty path. None of the six icons listed is drawn at random, so
        // the paths can be compared exactly.
        EXPECT_EQ (mod.getIcon(), icon != nullptr ? icon->getPath() : juce::Path()) << kind;
    }
}
