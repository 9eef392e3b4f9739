/*
 * Checks how a StyleSheet turns one seed colour into a light or dark set of colours, and how that
 * set reaches the juce component ids. The tests call buildColors with a seed and read the result
 * back through ids or members. Two helpers turn a sheet into a map from id to ARGB value, so that
 * whole builds can be compared with a single EXPECT_EQ. A build changes the sheet in place, so a
 * snapshot to compare with must be taken before the next build.
 */
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <map>

namespace
{
using juce::Colour;
using Palette = std::map<int, juce::uint32>;

/** Every palette id the style sheet holds, as ARGB. */
Palette paletteOf (const StyleSheet& sheet)
{
    Palette palette;
    // Both ends belong to the range, and it may have gaps. Asking isColourSpecified first keeps
    // ids that were never set out of the map, so comparing two maps also compares which ids are
    // set.
    for (int id = StyleSheet::firstColourId; id <= StyleSheet::lastColourId; ++id)
        if (sheet.isColourSpecified (id))
            palette[id] = sheet.findColour (id).getARGB();
    return palette;
}

/** The standard juce ids that every build writes. */
const std::vector<int>& standardIds()
{
    using namespace juce;
    // Built on the first call and kept, so the returned reference stays valid for the whole run.
    static const std::vector<int> ids {
        ResizableWindow::backgroundColourId, DocumentWindow::textColourId, AlertWindow::backgroundColourId,
        AlertWindow::textColourId, AlertWindow::outlineColourId, FileChooserDialogBox::titleTextColourId,
        FileSearchPathListComponent::backgroundColourId, DirectoryContentsDisplayComponent::highlightColourId,
        DirectoryContentsDisplayComponent::textColourId, ProgressBar::backgroundColourId, TooltipWindow::backgroundColourId,
        TooltipWindow::textColourId, TooltipWindow::outlineColourId,
        CaretComponent::caretColourId, TextEditor::backgroundColourId, TextEditor::textColourId, TextEditor::highlightColourId,
        TextEditor::highlightedTextColourId, TextEditor::outlineColourId, TextEditor::focusedOutlineColourId,
        Label::backgroundColourId, Label::textColourId, Label::outlineColourId, HyperlinkButton::textColourId,
        ListBox::backgroundColourId, ListBox::outlineColourId, ListBox::textColourId, TreeView::backgroundColourId,
        TreeView::oddItemsColourId, TreeView::evenItemsColourId, TreeView::selectedItemBackgroundColourId,
        ScrollBar::backgroundColourId, ScrollBar::thumbColourId, ScrollBar::trackColourId,
        PopupMenu::backgroundColourId, PopupMenu::textColourId, PopupMenu::headerTextColourId,
        PopupMenu::highlightedBackgroundColourId, PopupMenu::highlightedTextColourId, ComboBox::backgroundColourId,
        ComboBox::textColourId, ComboBox::outlineColourId, ComboBox::buttonColourId, ComboBox::arrowColourId,
        TabbedComponent::backgroundColourId, TabbedComponent::outlineColourId, TabbedButtonBar::tabOutlineColourId,
        TabbedButtonBar::tabTextColourId, TabbedButtonBar::frontOutlineColourId, TabbedButtonBar::frontTextColourId,
        TextButton::buttonColourId, TextButton::buttonOnColourId, TextButton::textColourOffId, TextButton::textColourOnId,
        Slider::backgroundColourId, Slider::thumbColourId, Slider::trackColourId, Slider::rotarySliderFillColourId,
        Slider::rotarySliderOutlineColourId, Slider::textBoxTextColourId, Slider::textBoxBackgroundColourId,
        Slider::textBoxHighlightColourId, Slider::textBoxOutlineColourId,
        MidiKeyboardComponent::whiteNoteColourId, MidiKeyboardComponent::blackNoteColourId,
        MidiKeyboardComponent::keySeparatorLineColourId, MidiKeyboardComponent::shadowColourId,
        MidiKeyboardComponent::mouseOverKeyOverlayColourId, MidiKeyboardComponent::keyDownOverlayColourId,
        KeyboardComponentBase::upDownButtonBackgroundColourId, KeyboardComponentBase::upDownButtonArrowColourId
    };
    return ids;
}

// Unlike paletteOf this skips no id: two maps made from the same list have the same keys and can
// differ in their colours only. The list is a parameter so that ids the sheet must leave alone can
// be read the same way.
Palette standardColoursOf (const juce::LookAndFeel& lookAndFeel, const std::vector<int>& ids)
{
    Palette colours;
    for (int id : ids)
        colours[id] = lookAndFeel.findColour (id).getARGB();
    return colours;
}

// Judges the theme by its result, not by the seed: text brighter than its background means dark.
// Equal brightness counts as light.
bool isDark (const StyleSheet& sheet)
{
    return sheet.findColour (StyleSheet::textColourId).getBrightness() > sheet.findColour (StyleSheet::backgroundColourId).getBrightness();
}

bool closeEnough (Colour a, Colour b, int tolerance)
{
    // The channels are bytes that promote to int before the subtraction, so 3 - 5 gives -2 and not
    // 254. Alpha gets no tolerance, since rounding in the colour maths is no reason for it to
    // move.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && a.getAlpha() == b.getAlpha();
}
}   // namespace

TEST (StyleSheetPalette, LightOrDarkFollowsTheSeedsLargestComponent)
{
    struct Case
    {
        juce::uint32 seed;
        bool dark;
        float backgroundBrightness;   // < 0: not checked
        float workingSaturation;      // saturation of 10021; < 0: not checked
    };
    // Brightness is the largest of the three bytes over 255, so the two seeds that differ only in
    // 0x7f and 0x80 lie on either side of one half: 127 / 255 = 0.498 is dark, 128 / 255 = 0.502
    // is light. For 0xff3a7bd5 the saturation is (213 - 58) / 213 = 0.73, which is cut to 0.66 and
    // then halved to 0.33 because the seed is light. White has saturation 0, which is raised to
    // 0.1 and halved to 0.05.
    const Case cases[] = {
        { 0xff000000, true, 0.0f, -1.0f },     // black: no hue to keep
        { 0xffffffff, false, 1.0f, 0.05f },    // white: light, the floor halved
        { 0xff7f2010, true, -1.0f, -1.0f },    // largest byte 127
        { 0xff802010, false, -1.0f, -1.0f },   // largest byte 128
        { 0xff3a7bd5, false, -1.0f, 0.66f * 0.5f },
        { 0xff101030, true, -1.0f, -1.0f },
    };

    // One sheet serves all the cases, so each build must also replace what the case before it
    // left, such as white's light palette after black's dark one.
    StyleSheet sheet;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.seed).toStdString());
        sheet.buildColors (Colour (c.seed));
        EXPECT_EQ (isDark (sheet), c.dark);
        EXPECT_EQ (sheet.findColour (StyleSheet::textColourId), sheet.textColour);
        if (c.backgroundBrightness >= 0.0f)
        {
            EXPECT_NEAR (sheet.backgroundColour.getBrightness(), c.backgroundBrightness, 1.0e-6f);
        }
        if (c.workingSaturation >= 0.0f)
        {
            // The saturation is worked out again from colour channels rounded to bytes, so it can
            // only come near the expected value.
            EXPECT_NEAR (sheet.findColour (StyleSheet::seedColourId).getSaturation(), c.workingSaturation, 0.01f);
        }
    }
}

TEST (StyleSheetPalette, SaturationIsClampedAndTheSeedsAlphaChangesNothing)
{
    StyleSheet sheet;
    // Grey has saturation 0 and is raised to 0.1, pure red and blue have 1 and are cut to 0.66,
    // and 0xff203040 has (64 - 32) / 64 = 0.5, which passes unchanged.
    const juce::uint32 seeds[] = { 0xff808080, 0xffff0000, 0xff0000ff, 0xff3a7bd5, 0xff203040 };
    for (auto rgb : seeds)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) rgb).toStdString());
        const Colour opaque (rgb);
        sheet.buildColors (opaque);
        const auto fromOpaque = paletteOf (sheet);
        // The member holds the clamped value before a light seed's halving: for 0xff3a7bd5 it is
        // 0.66, while the colour stored under seedColourId has about 0.33.
        EXPECT_EQ (sheet.saturation, juce::jlimit (0.1f, 0.66f, opaque.getSaturation()));
        EXPECT_EQ (sheet.findColour (StyleSheet::seedColourId).getAlpha(), 0xff);

        // The cast picks the byte overload of withAlpha; a plain 0 would be ambiguous between that
        // and the float one. The red, green and blue bytes stay as they were, so a fully
        // transparent seed must give the same palette.
        sheet.buildColors (opaque.withAlpha ((juce::uint8) 0));
        EXPECT_EQ (paletteOf (sheet), fromOpaque);
    }
}

TEST (StyleSheetPalette, RebuildingFromTheStoredSeedKeepsADarkPalette)
{
    StyleSheet sheet;
    // The largest byte is 92, so the seed is dark, and its saturation of (92 - 32) / 92 = 0.65
    // lies just under the 0.66 limit. Neither the clamp nor the halving changes it, which is why a
    // rebuild can come back to the same palette.
    sheet.buildColors (Colour (0xff203a5c));
    const auto first = paletteOf (sheet);

    sheet.buildColors (sheet.findColour (StyleSheet::seedColourId));
    // A tolerance of 2 per channel allows for the stored seed having been rounded to bytes. The
    // lookup with at throws if the rebuild sets an id that the first build did not.
    for (const auto& [id, argb] : paletteOf (sheet))
        EXPECT_TRUE (closeEnough (Colour (argb), Colour (first.at (id)), 2)) << id;

    // A light seed's saturation is halved by every rebuild, down to the floor.
    sheet.buildColors (Colour (0xff40a0ff));
    // The first build cuts 0.75 to 0.66 and stores 0.33. The rebuilds then store about 0.165 and
    // 0.083, and the next one raises 0.083 to 0.1 and stores 0.05. From there the value repeats,
    // so six rounds are more than enough.
    for (int i = 0; i < 6; ++i)
        sheet.buildColors (sheet.findColour (StyleSheet::seedColourId));
    EXPECT_NEAR (sheet.findColour (StyleSheet::seedColourId).getSaturation(), 0.05f, 0.01f);
}

TEST (StyleSheetPalette, ANewAccentReDerivesTheBandColoursOnly)
{
    StyleSheet sheet;
    const auto accent = Colour (juce::Colours::orangered);
    // Set before any build, because buildColors reads the accent from the sheet to derive the band
    // colours and must leave the accent itself as it is.
    sheet.setColour (StyleSheet::accentColourId, accent);

    struct Case
    {
        juce::uint32 seed;
        Colour band, bandText;
    };
    // A dark seed gives a darkened band with text mixed 55 % towards white, a light seed a pale
    // band with text mixed 55 % towards black. The accent's red byte is already 255, so the factor
    // 1.5 cannot brighten it further; the low saturation is what makes that band pale.
    const Case cases[] = {
        { 0xff102030, accent.withMultipliedBrightness (0.33f).withSaturation (0.6f), accent.interpolatedWith (juce::Colours::white, 0.55f) },
        { 0xffc0d0e0, accent.withMultipliedBrightness (1.5f).withSaturation (0.2f), accent.interpolatedWith (juce::Colours::black, 0.55f) },
    };
    for (const auto& c : cases)
    {
        sheet.buildColors (Colour (c.seed));
        EXPECT_EQ (sheet.findColour (StyleSheet::bandColourId), c.band);
        EXPECT_EQ (sheet.findColour (StyleSheet::bandTextColourId), c.bandText);
        EXPECT_EQ (sheet.findColour (StyleSheet::accentColourId), accent);
    }
}

TEST (StyleSheetPalette, EqualBuildsLeaveEveryTableUnchanged)
{
    StyleSheet sheet;
    sheet.buildColors (Colour (0xff5c3a20));
    const auto palette = paletteOf (sheet);
    const auto standard = standardColoursOf (sheet, standardIds());

    sheet.buildColors (Colour (0xff5c3a20));
    EXPECT_EQ (paletteOf (sheet), palette);
    EXPECT_EQ (standardColoursOf (sheet, standardIds()), standard);

    // The ids that are not palette entries are never set.
    for (int id : { 10003, 10004, 10011, 10012, 10013, 10014, 10015, 10016, 10018, 10019, 10022 })
        EXPECT_FALSE (sheet.isColourSpecified (id)) << id;
}

TEST (StyleSheetConstruction, StartsFromTheDefaultSeedWithTheGoldenrodAccent)
{
    StyleSheet sheet;
    const auto defaultSeed = juce::Colours::skyblue.withBrightness (0.1f).withSaturation (0.25f);

    EXPECT_EQ (sheet.findColour (StyleSheet::accentColourId).getARGB(), 0xffdaa520u);
    EXPECT_EQ (sheet.contrast, 0.0f);
    // The seed's largest byte is only about 26, so one byte step moves its saturation by about
    // 0.04. The expected value is therefore read back from the rounded colour and not written as
    // 0.25.
    EXPECT_EQ (sheet.saturation, juce::jlimit (0.1f, 0.66f, defaultSeed.getSaturation()));
    EXPECT_TRUE (isDark (sheet));

    // The derived members and the ids say the same.
    EXPECT_EQ (sheet.findColour (StyleSheet::backgroundColourId), sheet.backgroundColour);
    EXPECT_EQ (sheet.findColour (StyleSheet::shadowColourId), sheet.shadowColour);
    EXPECT_EQ (sheet.findColour (StyleSheet::widgetColourId), sheet.widgetColour);
    EXPECT_EQ (sheet.findColour (StyleSheet::outlineColourId), sheet.outlineColour);
    EXPECT_EQ (sheet.findColour (StyleSheet::edgeColourId), sheet.edgeColour);

    // Goes through a light green build first, so this shows both that construction equals a plain
    // build from the default seed and that nothing of the earlier palette remains.
    StyleSheet rebuilt;
    rebuilt.buildColors (Colour (0xff00ff00));
    rebuilt.buildColors (defaultSeed);
    EXPECT_EQ (standardColoursOf (rebuilt, standardIds()), standardColoursOf (sheet, standardIds()));
}

TEST (StyleSheetComponentColours, StandardIdsFollowTheDerivedColours)
{
    using namespace juce;
    StyleSheet sheet;
    for (juce::uint32 seed : { 0xff203040u, 0xffe0d0a0u })
    {
        sheet.buildColors (Colour (seed));
        // Filled anew after each build, since the members it copies change with the seed: the
        // first seed is dark, the second light.
        const std::pair<int, Colour> expected[] = {
            { ResizableWindow::backgroundColourId, sheet.outlineColour },
            { TreeView::backgroundColourId, sheet.widgetColour },
            { ListBox::outlineColourId, sheet.edgeColour },
            { DirectoryContentsDisplayComponent::textColourId, sheet.textColour.withBrightness (0.8f) },
            { MidiKeyboardComponent::whiteNoteColourId, sheet.outlineColour.withBrightness (0.75f) },
            { MidiKeyboardComponent::blackNoteColourId, sheet.outlineColour.withBrightness (0.1f) },
            { TabbedComponent::backgroundColourId, Colours::transparentBlack },
            { TabbedComponent::outlineColourId, Colours::transparentBlack },
            { Label::outlineColourId, Colours::transparentBlack },
            { ScrollBar::backgroundColourId, Colours::transparentBlack },
            { ScrollBar::trackColourId, Colours::transparentBlack },
        };
        for (const auto& [id, colour] : expected)
            EXPECT_EQ (sheet.findColour (id), colour) << std::hex << id;
    }
}

TEST (StyleSheetComponentColours, OnlyTheLastSeedShowsAndNoOtherStandardIdIsTouched)
{
    // The first seed of twice is light and the second dark, so a colour that a dark build forgot
    // to write would still show its light value here.
    StyleSheet twice, once;
    twice.buildColors (Colour (0xffe04020));
    twice.buildColors (Colour (0xff20304a));
    once.buildColors (Colour (0xff20304a));
    EXPECT_EQ (standardColoursOf (twice, standardIds()), standardColoursOf (once, standardIds()));
    EXPECT_EQ (paletteOf (twice), paletteOf (once));

    using namespace juce;
    const std::vector<int> untouched {
        ToggleButton::textColourId, ToggleButton::tickColourId, ToggleButton::tickDisabledColourId,
        GroupComponent::outlineColourId, GroupComponent::textColourId, BubbleComponent::backgroundColourId,
        ProgressBar::foregroundColourId, ComboBox::focusedOutlineColourId, TextEditor::shadowColourId,
        TreeView::linesColourId, DrawableButton::textColourId, DrawableButton::backgroundOnColourId
    };
    // A plain juce look and feel supplies the expected values, so the list needs no colours of its
    // own.
    LookAndFeel_V4 stock;
    EXPECT_EQ (standardColoursOf (twice, untouched), standardColoursOf (stock, untouched));
}
