/*
 * Derives a whole interface palette from one seed colour and spreads it over the application's own
 * colour ids, the icons and JUCE's standard component ids. buildColors works out the palette
 * members first, each from those before it, stores them under ids, then calls buildIcons and
 * refreshComponentColors, which read both members and ids. That order matters, since a step run
 * early would pick up the previous palette. The accent colour is read but not derived from the
 * seed, so it must be registered beforehand.
 */
#include "ui/style/StyleSheet.h"
#include <juce_audio_utils/juce_audio_utils.h>

// Can be called again with another seed: the members and ids it writes are overwritten. It stores
// colours without repainting, so components already on screen have to be told separately that the
// look has changed.
void StyleSheet::buildColors (juce::Colour seed)
{
    using juce::Colour;
    namespace Colours = juce::Colours;

    // The seed's alpha is dropped, so a translucent seed gives the same palette as an opaque one.
    // The cast picks the 0 to 255 overload of withAlpha rather than the 0 to 1 float one.
    const auto opaqueSeed = seed.withAlpha ((juce::uint8) 0xff);
    const float seedBrightness = opaqueSeed.getBrightness();
    // The limits keep a vivid seed from flooding the interface and give a grey one a slight tint.
    // Grey has hue 0 in JUCE, so that tint is reddish.
    saturation = juce::jlimit (0.1f, 0.66f, opaqueSeed.getSaturation());

    // A bright seed gives a light interface with dark text, a dark seed the reverse; the
    // background always lies in the outer quarter of the brightness range on the seed's side.
    const bool light = seedBrightness >= 0.5f;
    // Light interfaces get half the saturation: a seed at 0.8 is limited to 0.66, then works at
    // 0.33 when light and at 0.66 when dark.
    const float workingSaturation = light ? saturation * 0.5f : saturation;
    // Zero for a mid-bright seed, one for black or white. A seed brightness of 0.8 gives 0.6 and a
    // background of 0.9; 0.2 also gives 0.6 but a background of 0.1. Crossing 0.5 makes the
    // background jump from just under 0.25 to 0.75.
    const double distanceFromMiddle = 2.0 * std::abs ((double) seedBrightness - 0.5);
    const float backgroundBrightness = (float) (light ? 0.75 + 0.25 * distanceFromMiddle
                                                      : 0.25 * (1.0 - distanceFromMiddle));

    const auto seedAtSaturation = opaqueSeed.withSaturation (workingSaturation);
    // Brightness is set before saturation because black cannot hold a saturation: each step
    // converts back to RGB, so the saturation of a very dark colour would be lost.
    backgroundColour = seedAtSaturation.withBrightness (backgroundBrightness).withSaturation (workingSaturation * 0.5f);
    // The opposite end of the brightness range in the background's own hue. Mixing towards it
    // moves away from the background in either mode.
    const auto contrastColour = backgroundColour.withBrightness (light ? 0.1f : 0.9f);

    shadowColour = backgroundColour.withMultipliedBrightness (0.33f);
    // With a background at 0.1 and contrast at 0.9, widgets land near brightness 0.26 and outlines
    // near 0.42. With a light background at 0.9 they land near 0.74 and 0.58, darker than the
    // background instead of lighter.
    widgetColour = backgroundColour.interpolatedWith (contrastColour, 0.2f);
    outlineColour = backgroundColour.interpolatedWith (contrastColour, 0.4f);
    textColour = contrastColour.withSaturation (0.1f);
    edgeColour = contrastColour.withAlpha ((juce::uint8) 0xa8);
    // Half a turn of hue gives the complement of the outline, which is then mixed equally with
    // gold. The lower limit does the work here: the working saturation never exceeds 0.66, and in
    // a light interface it is at most 0.33, so the result there is 0.33.
    highlightColour = outlineColour.withRotatedHue (0.5f)
                          .withSaturation (juce::jlimit (0.33f, 1.0f, workingSaturation))
                          .withBrightness (0.5f)
                          .interpolatedWith (Colours::gold, 0.5f);

    // Holds the seed after its alpha and saturation were adjusted, so reading this id does not
    // give back the exact colour passed in.
    setColour (seedColourId, seedAtSaturation);
    setColour (backgroundColourId, backgroundColour);
    setColour (widgetColourId, widgetColour);
    setColour (outlineColourId, outlineColour);
    setColour (edgeColourId, edgeColour);
    setColour (textColourId, textColour);
    // Stays near white in light and dark interfaces alike, unlike textColour, which flips with the
    // background.
    setColour (brightTextColourId, backgroundColour.withBrightness (0.95f).withSaturation (0.1f).withAlpha ((juce::uint8) 0xf2));
    setColour (secondTextColourId, textColour);
    setColour (textHalfToHighlightColourId, textColour.interpolatedWith (highlightColour, 0.5f));
    setColour (textMostlyHighlightColourId, textColour.interpolatedWith (highlightColour, 0.75f));
    setColour (whiteColourId, Colours::white);
    setColour (linkColourId, Colour (0xffaaaaee).interpolatedWith (textColour, 0.3f));
    setColour (shadowColourId, shadowColour);
    setColour (redColourId, Colours::red);
    setColour (orangeRedColourId, Colours::orangered);
    setColour (greenColourId, Colours::green);
    setColour (blueColourId, Colours::blue);
    setColour (greyColourId, Colours::grey);
    setColour (muteColourId, Colours::yellow);
    setColour (soloColourId, Colours::lightblue);

    // Nothing in this method sets the accent. If the id is unregistered, JUCE asserts in debug
    // builds and returns black, and the band colours would be derived from that.
    const auto accent = findColour (accentColourId);
    setColour (bandColourId, light ? accent.withMultipliedBrightness (1.5f).withSaturation (0.2f)
                                   : accent.withMultipliedBrightness (0.33f).withSaturation (0.6f));
    // Moves just over halfway towards black on the pale band or white on the dark one, so the text
    // keeps some of the accent's hue.
    setColour (bandTextColourId, accent.interpolatedWith (light ? Colours::black : Colours::white, 0.55f));
    setColour (darkWidgetColourId, widgetColour.darker (0.4f));

    // Only juce drawing code that reads the scheme itself sees these; the standard ids are
    // filled below from the palette, not from the scheme.
    auto& scheme = getCurrentColourScheme();
    using UI = ColourScheme::UIColour;
    // Writing through the reference changes the scheme alone. setColourScheme would also
    // reinitialise JUCE's standard colour ids and replace values set on this object.
    scheme.setUIColour (UI::windowBackground, backgroundColour);
    scheme.setUIColour (UI::widgetBackground, backgroundColour);
    scheme.setUIColour (UI::menuBackground, Colours::green);
    scheme.setUIColour (UI::defaultText, Colours::yellow);
    scheme.setUIColour (UI::defaultFill, Colours::green);
    scheme.setUIColour (UI::menuText, Colours::gold);

    // Has to follow the setColour calls above, because the icons use the text and background
    // members and look up outlineColourId.
    buildIcons();
    refreshComponentColors();
}

// Maps the palette to JUCE's ids. Some entries read the members and others look up the ids, which
// agree right after buildColors. If a palette id is changed on its own and this is run again, only
// the entries that use findColour follow it.
void StyleSheet::refreshComponentColors()
{
    using namespace juce;
    const auto transparent = Colours::transparentBlack;
    // Replaces the alpha rather than scaling it, on a 0 to 255 scale: 0x80 is about half opaque,
    // 0xa8 about two thirds. Larger values would wrap in the cast.
    const auto withAlpha = [] (Colour c, int alpha) { return c.withAlpha ((uint8) alpha); };
    const auto text = findColour (textColourId);
    const auto background = findColour (backgroundColourId);
    const auto outline = findColour (outlineColourId);
    const auto shadow = findColour (shadowColourId);

    // Windows, dialogs and tooltips.
    setColour (ResizableWindow::backgroundColourId, outlineColour);
    setColour (DocumentWindow::textColourId, textColour);
    setColour (AlertWindow::backgroundColourId, backgroundColour);
    setColour (AlertWindow::textColourId, textColour);
    setColour (AlertWindow::outlineColourId, outlineColour);
    setColour (FileChooserDialogBox::titleTextColourId, textColour);
    setColour (FileSearchPathListComponent::backgroundColourId, outlineColour);
    setColour (DirectoryContentsDisplayComponent::highlightColourId, widgetColour);
    setColour (DirectoryContentsDisplayComponent::textColourId, textColour.withBrightness (0.8f));
    setColour (ProgressBar::backgroundColourId, backgroundColour);
    setColour (TooltipWindow::backgroundColourId, backgroundColour);
    setColour (TooltipWindow::textColourId, textColour);
    setColour (TooltipWindow::outlineColourId, textColour);

    // Text entry, labels and links.
    setColour (CaretComponent::caretColourId, textColour);
    setColour (TextEditor::backgroundColourId, backgroundColour);
    setColour (TextEditor::textColourId, textColour);
    setColour (TextEditor::highlightColourId, withAlpha (textColour, 0x66));
    setColour (TextEditor::highlightedTextColourId, textColour);
    setColour (TextEditor::outlineColourId, outlineColour);
    setColour (TextEditor::focusedOutlineColourId, edgeColour);
    setColour (Label::backgroundColourId, backgroundColour);
    setColour (Label::textColourId, textColour);
    setColour (Label::outlineColourId, transparent);
    setColour (HyperlinkButton::textColourId, findColour (linkColourId));

    // Lists, trees and scroll bars.
    setColour (ListBox::backgroundColourId, shadowColour);
    setColour (ListBox::outlineColourId, edgeColour);
    setColour (ListBox::textColourId, textColour);
    setColour (TreeView::backgroundColourId, widgetColour);
    // Odd and even rows are turned by 0.02 of the hue circle in opposite directions, about 7
    // degrees each, so they differ in tint and not in brightness.
    setColour (TreeView::oddItemsColourId, widgetColour.withRotatedHue (0.02f));
    setColour (TreeView::evenItemsColourId, widgetColour.withRotatedHue (-0.02f));
    setColour (TreeView::selectedItemBackgroundColourId, outlineColour);
    setColour (ScrollBar::backgroundColourId, transparent);
    setColour (ScrollBar::thumbColourId, outlineColour);
    setColour (ScrollBar::trackColourId, transparent);

    // Popup menus and combo boxes.
    setColour (PopupMenu::backgroundColourId, withAlpha (shadowColour, 0xfc));
    setColour (PopupMenu::textColourId, textColour);
    setColour (PopupMenu::headerTextColourId, textColour.brighter (0.4f));
    setColour (PopupMenu::highlightedBackgroundColourId, withAlpha (edgeColour, 0x80));
    setColour (PopupMenu::highlightedTextColourId, textColour.brighter (0.4f));
    setColour (ComboBox::backgroundColourId, withAlpha (shadowColour, 0xa8));
    setColour (ComboBox::textColourId, text.withBrightness (0.8f));
    setColour (ComboBox::outlineColourId, edgeColour);
    setColour (ComboBox::buttonColourId, edgeColour);
    setColour (ComboBox::arrowColourId, outline);

    // Tabs.
    setColour (TabbedComponent::backgroundColourId, transparent);
    setColour (TabbedComponent::outlineColourId, transparent);
    setColour (TabbedButtonBar::tabOutlineColourId, widgetColour);
    setColour (TabbedButtonBar::tabTextColourId, text);
    setColour (TabbedButtonBar::frontOutlineColourId, widgetColour.withMultipliedBrightness (1.3f));
    // The front tab's text follows the accent, so it keeps its colour when the seed changes.
    setColour (TabbedButtonBar::frontTextColourId, findColour (accentColourId));

    // Buttons.
    setColour (TextButton::buttonColourId, widgetColour);
    // The result is capped at full brightness: an outline at 0.42 rises to about 0.76, while one
    // at 0.58 would pass 1.0 and stops there.
    setColour (TextButton::buttonOnColourId, outlineColour.withMultipliedBrightness (1.8f));
    setColour (TextButton::textColourOffId, textColour.withMultipliedBrightness (0.8f));
    setColour (TextButton::textColourOnId, textColour);

    // Sliders.
    setColour (Slider::backgroundColourId, shadow);
    // Thumb and track get fixed brightness levels, so the thumb is the lighter of the two in both
    // modes and only hue and saturation follow the background.
    setColour (Slider::thumbColourId, background.withBrightness (0.8f));
    setColour (Slider::trackColourId, background.withBrightness (0.66f));
    // brighter moves each channel towards 255, leaving 1 / 1.4 of the gap: a channel at 115
    // becomes 155.
    setColour (Slider::rotarySliderFillColourId, widgetColour.brighter (0.4f));
    setColour (Slider::rotarySliderOutlineColourId, widgetColour.brighter (0.4f));
    // darker divides each channel by 1.4, so 140 becomes 100. The alpha of 0xd9 is about 85
    // percent.
    setColour (Slider::textBoxTextColourId, withAlpha (text.darker (0.4f), 0xd9));
    setColour (Slider::textBoxBackgroundColourId, withAlpha (background.darker (0.4f), 0xd9));
    setColour (Slider::textBoxHighlightColourId, withAlpha (text.darker (0.4f), 0xd9));
    setColour (Slider::textBoxOutlineColourId, withAlpha (outline.darker (0.4f), 0xd9));

    // Keyboards.
    setColour (MidiKeyboardComponent::whiteNoteColourId, outlineColour.withBrightness (0.75f));
    setColour (MidiKeyboardComponent::blackNoteColourId, outlineColour.withBrightness (0.1f));
    setColour (MidiKeyboardComponent::keySeparatorLineColourId, withAlpha (shadowColour, 0x80));
    setColour (MidiKeyboardComponent::shadowColourId, withAlpha (shadowColour, 0x80));
    // Hovering uses the pressed-key colour at about two thirds opacity, so a key visibly
    // strengthens when it goes down.
    setColour (MidiKeyboardComponent::mouseOverKeyOverlayColourId, withAlpha (highlightColour, 0xa8));
    setColour (MidiKeyboardComponent::keyDownOverlayColourId, highlightColour);
    setColour (KeyboardComponentBase::upDownButtonBackgroundColourId, widgetColour);
    setColour (KeyboardComponentBase::upDownButtonArrowColourId, textColour);
}
