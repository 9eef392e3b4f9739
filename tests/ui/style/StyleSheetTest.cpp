/*
 * Checks the StyleSheet as an object shared by the whole process: who keeps its typefaces alive,
 * what installing it as the default changes for fonts and open windows, and how processors and
 * nodes pick up its icons. Apart from the first test, which makes its own sheets, the tests work
 * on the one default sheet that installIfMissing creates or finds.
 */
#include "engine/PluginProcessor.h"
#include "framework/AudioNode.h"
#include "ui/style/StyleSheet.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

TEST (StyleSheet, SecondSheetSharesTheFacesWhichGoWithTheLast)
{
    juce::Typeface::Ptr firstFace;
    {
        // Held by pointer so that it can be destroyed before second, which must then keep the
        // shared faces alive alone.
        auto first = std::make_unique<StyleSheet>();
        firstFace = first->typefaces->semiBold;
        ASSERT_NE (firstFace, nullptr);
        ASSERT_NE (first->typefaces->semiBoldItalic, nullptr);
        EXPECT_NE (firstFace, first->typefaces->semiBoldItalic);

        StyleSheet second;
        EXPECT_EQ (second.typefaces->semiBold, firstFace);
        EXPECT_EQ (second.typefaces->semiBoldItalic, first->typefaces->semiBoldItalic);

        first.reset();
        EXPECT_EQ (second.typefaces->semiBold, firstFace);
    }

    // Held here, so a new holder cannot reuse the old address by chance.
    StyleSheet later;
    // No other sheet may be alive here: it would still hold the shared faces, and later would be
    // given the same ones again.
    EXPECT_NE (later.typefaces->semiBold, firstFace);
    EXPECT_EQ (later.typefaces->semiBold->getName(), "Poppins");
}

TEST (StyleSheet, EveryFontResolvesToPoppinsWhateverFamilyItNames)
{
    // A face looked up before the style sheet arrives must not stick to its font name.
    const auto before = juce::Font ("Liberation Sans", 14.0f, juce::Font::plain).getTypefacePtr();

    auto& sheet = StyleSheet::installIfMissing();
    EXPECT_EQ (&sheet, StyleSheet::getDefault());
    EXPECT_EQ (&StyleSheet::installIfMissing(), &sheet);

    struct Case
    {
        const char* family;
        const char* style;
        bool italic;
    };
    // Only the slant decides the face: "Bold" still gives the upright semi-bold one. The slant is
    // found in any letter case but as a whole word, so "oblique" counts and "Obliqueness" does
    // not.
    const Case cases[] = {
        { "Liberation Sans", "Regular", false },
        { "Arial", "Bold", false },
        { "DejaVu Serif", "Italic", true },
        { "Helvetica", "Bold Italic", true },
        { "Courier", "oblique", true },
        { "Anything", "SemiBold Oblique", true },
        { "Anything", "Obliqueness", false },
        { juce::Font::getDefaultSansSerifFontName().toRawUTF8(), "Regular", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + " " + c.style);
        const juce::Font font (c.family, c.style, 14.0f);
        EXPECT_EQ (font.getTypefacePtr(), c.italic ? sheet.typefaces->semiBoldItalic : sheet.typefaces->semiBold);
    }
    EXPECT_EQ (juce::Font (14.0f, juce::Font::italic).getTypefacePtr(), sheet.typefaces->semiBoldItalic);
    EXPECT_NE (before, sheet.typefaces->semiBold);
}

TEST (StyleSheet, WindowsOpenedBeforeItArrivedTakeThePalettesWindowColour)
{
    // Must be read before the sheet is installed, as the windows below need the colour that was
    // the default until then.
    const auto stock = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    juce::DocumentWindow plain ("plain", stock, juce::DocumentWindow::closeButton);
    juce::DocumentWindow ownColour ("own", juce::Colours::purple, juce::DocumentWindow::closeButton);
    // The final false keeps this window off the desktop, so it keeps its colour although it
    // matches the stock one.
    juce::DocumentWindow offDesktop ("off", stock, juce::DocumentWindow::closeButton, false);

    auto& sheet = StyleSheet::installIfMissing();
    EXPECT_EQ (plain.getBackgroundColour(), sheet.outlineColour);
    EXPECT_EQ (ownColour.getBackgroundColour(), juce::Colour (juce::Colours::purple));
    EXPECT_EQ (offDesktop.getBackgroundColour(), stock);
}

TEST (StyleSheet, ProductsBuiltOnAHostThreadShareTheOneSheetAndTheSetsIcons)
{
    std::unique_ptr<juce::AudioProcessor> first, second;
    // Set after both processors are stored, so once the test's thread reads true it may also read
    // the two pointers.
    std::atomic<bool> done { false };
    testing_helpers::HostThread host ([&] {
        first.reset (createPluginFilter());
        second.reset (createPluginFilter());
        done = true;
    });
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return done.load(); }, 10000));
    // Runs what was posted to the message thread during construction before the sheet is looked
    // at.
    ASSERT_TRUE (testing_helpers::runPostedMessages());

    auto* sheet = StyleSheet::getDefault();
    ASSERT_NE (sheet, nullptr);
    EXPECT_EQ (&StyleSheet::installIfMissing(), sheet);

    auto* looper = dynamic_cast<VarnockProcessor*> (first.get());
    ASSERT_NE (looper, nullptr);
    EXPECT_EQ (looper->enabledParam.getValueObject()->icon, sheet->powerIcon.getPath());
    EXPECT_EQ (looper->enabledParam.getValueObject()->onIcon, sheet->powerIcon.getPath());
    EXPECT_EQ (looper->liveParam.getValueObject()->icon, sheet->liveIcon.getPath());

    AudioNode strip ("strip");
    EXPECT_EQ (strip.mute.getValueObject()->icon, sheet->muteIcon.getPath());
    EXPECT_EQ (strip.mute.getValueObject()->onIcon, sheet->muteOnIcon.getPath());
    EXPECT_EQ (strip.mute.getValueObject()->colour, sheet->findColour (StyleSheet::muteColourId));

    // Destroys the processors while strip and host still exist; left to the end of the scope they
    // would go last.
    first.reset();
    second.reset();
}
