/*
 * Paints widgets into images with the installed style sheet and judges the pixels. Some tests
 * sample single points; others compare a whole image with that of a reference widget which already
 * carries the expected text or state. As both images come from the same process, the comparison
 * does not depend on the fonts of the machine. Everything that affects the look, such as size,
 * colours and properties, must be set before the snapshot is taken.
 */
#include "ui/style/StyleSheet.h"
#include "StyleTestHelpers.h"
#include <gtest/gtest.h>

using style_testing::isBlank;
using style_testing::samePixels;
using style_testing::snapshot;

namespace style_sheet_drawing_test
{
/** Every test draws with the process's style sheet, as the product does. */
class StyleSheetDrawing : public ::testing::Test
{
protected:
    StyleSheet& sheet = StyleSheet::installIfMissing();
};

// The name is passed separately from the text because the style sheet decides by the name whether
// to mask. The fixed size makes two such images comparable pixel by pixel.
juce::Image labelImage (const juce::String& name, const juce::String& text)
{
    juce::Label label (name, text);
    label.setSize (160, 24);
    return snapshot (label);
}

TEST_F (StyleSheetDrawing, WidgetsBelowTheirMinimumSizePaintNothing)
{
    struct Case
    {
        bool isButton;
        int w, h;
        bool blank;
    };
    // One side below 10 is enough to suppress the painting: 9 x 40 and 40 x 9 stay blank, while a
    // button of 10 x 10 is drawn.
    const Case cases[] = {
        { true, 9, 9, true },
        { true, 9, 40, true },
        { true, 40, 9, true },
        { true, 10, 10, false },
        { false, 9, 9, true },
        { false, 40, 9, true },
        { false, 40, 20, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.isButton ? "button " : "label ") + std::to_string (c.w) + "x" + std::to_string (c.h));
        std::unique_ptr<juce::Component> widget;
        if (c.isButton)
            widget = std::make_unique<juce::TextButton> ("OK");
        else
            widget = std::make_unique<juce::Label> ("l", "Text");
        widget->setSize (c.w, c.h);
        EXPECT_EQ (isBlank (snapshot (*widget)), c.blank);
    }
}

TEST_F (StyleSheetDrawing, AlwaysOnCountsByPresenceAndSquareByValue)
{
    // The two colours are far apart, so a button drawn in the wrong state cannot pass for the
    // right one. The set-up function runs last, when size, colours and toggle state are in place.
    const auto buttonImage = [] (bool toggled, std::function<void (juce::Component&)> setUp) {
        juce::TextButton button;
        button.setSize (60, 30);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::darkred);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::skyblue);
        button.setToggleState (toggled, juce::dontSendNotification);
        setUp (button);
        return snapshot (button);
    };
    const auto nothing = [] (juce::Component&) {};

    const auto on = buttonImage (true, nothing);
    const auto off = buttonImage (false, nothing);
    EXPECT_FALSE (samePixels (on, off));
    // The button is not toggled and the property is false, yet it looks switched on: having the
    // property at all is what counts. To end the effect it must be removed, not set to false.
    EXPECT_TRUE (samePixels (buttonImage (false, [] (auto& b) { b.getProperties().set ("alwaysOn", false); }), on));

    // Here the value does count, so false draws the same rounded button as no property.
    const auto squareFalse = buttonImage (false, [] (auto& b) { b.getProperties().set ("square", false); });
    const auto squareTrue = buttonImage (false, [] (auto& b) { b.getProperties().set ("square", true); });
    EXPECT_TRUE (samePixels (squareFalse, off));
    EXPECT_FALSE (samePixels (squareTrue, off));
    // Square corners reach into the corner pixels that rounded ones leave empty.
    EXPECT_EQ (off.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_NE (squareTrue.getPixelAt (1, 1).getAlpha(), 0);
}

TEST_F (StyleSheetDrawing, LinearSlidersFillFromZeroWhenBipolar)
{
    struct Case
    {
        double min, max, value;
        std::vector<int> filledX, emptyX;
    };
    // 200 wide, 20 high: the thumb covers five pixels either side of the value.
    const Case cases[] = {
        { -1.0, 1.0, 0.5, { 105, 120, 140 }, { 20, 90, 170, 190 } },
        { -1.0, 1.0, -0.5, { 60, 80, 95 }, { 10, 110, 180 } },
        { 0.0, 1.0, 0.5, { 5, 50, 90 }, { 110, 150, 190 } },
    };
    // On a range of -1 to 1 zero lies at x 100 and 0.5 at about 150, so the fill covers 100 to
    // 150; for -0.5 it covers 50 to 100. From 0 to 1 the fill starts at the left end and stops at
    // about 100. The sampled columns keep clear of the thumb.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setRange (c.min, c.max);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setSize (200, 20);
        slider.setColour (juce::Slider::backgroundColourId, juce::Colours::red);
        slider.setColour (juce::Slider::trackColourId, juce::Colours::blue);

        const auto image = snapshot (slider);
        for (int x : c.filledX)
            EXPECT_EQ (image.getPixelAt (x, 10), juce::Colours::blue) << x;
        for (int x : c.emptyX)
            EXPECT_EQ (image.getPixelAt (x, 10), juce::Colours::red) << x;
    }
}

TEST_F (StyleSheetDrawing, RotarySliderLosesItsTextBoxAtItsFirstPaint)
{
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setSize (60, 60);
    // Makes sure that there is a text box to lose, as the checks after the paint would mean
    // nothing otherwise.
    ASSERT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);

    // This paint is what removes the text box, so the snapshot has to come before the checks that
    // follow.
    EXPECT_FALSE (isBlank (snapshot (knob)));
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FALSE (knob.isTextBoxEditable());
    // Children that are still there must be hidden; the loop also passes when there are none.
    for (auto* child : knob.getChildren())
        EXPECT_FALSE (child->isVisible());
}

TEST_F (StyleSheetDrawing, PasswordLabelsMaskAllButTheirPrompts)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* shown;
    };
    // The label's name selects masking in either case and also as part of a longer name. A text
    // that begins with the word in either case counts as a prompt and stays readable, but
    // "mypassword1", which only contains it, becomes one star per character.
    const Case cases[] = {
        { "password", "abc", "***" },
        { "Account PASSWORD", "abc", "***" },
        { "password", "\xc3\xa9t\xc3\xa9", "***" },     // two-byte letters count once
        { "password", "mypassword1", "***********" },   // content never unmasks
        { "password", "Password", "Password" },         // the prompts stay readable
        { "password", "PASSWORD (confirm)", "PASSWORD (confirm)" },
        { "user", "abc", "abc" },
        { "user", "password", "password" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ": " + juce::String (juce::CharPointer_UTF8 (c.text)));
        // The reference is named "plain" and so draws its text as given. The text goes through
        // CharPointer_UTF8 because a juce::String made from a plain char pointer expects ASCII;
        // the five bytes of the third case are three letters and give three stars.
        EXPECT_TRUE (samePixels (labelImage (c.name, juce::CharPointer_UTF8 (c.text)), labelImage ("plain", c.shown)));
    }
}

TEST_F (StyleSheetDrawing, TableHeaderTitlesAreCapitalisedAndUserNameReadsUser)
{
    const auto headerImage = [] (const juce::String& column) {
        // The one column is as wide as the header, so the image holds nothing but its title.
        juce::TableHeaderComponent header;
        header.addColumn (column, 1, 120);
        header.setSize (120, 24);
        return snapshot (header);
    };
    const std::pair<const char*, const char*> cases[] = {
        { "user_name", "User" },
        { "USER_NAME", "User" },
        { "a", "A" },
        { "name", "Name" },
    };
    // The expected title passes through the same drawing code, which works because a title that is
    // already capitalised stays as it is.
    for (const auto& [column, shown] : cases)
        EXPECT_TRUE (samePixels (headerImage (column), headerImage (shown))) << column;
    // The replacement needs the whole name: one more letter and the title is no longer "User".
    EXPECT_FALSE (samePixels (headerImage ("user_names"), headerImage ("User")));
}
}   // namespace style_sheet_drawing_test
