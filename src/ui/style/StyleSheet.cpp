#include "ui/style/StyleSheet.h"
#include "VarnockResources.h"
#include "ui/style/DisplayWindow.h"
#include "ui/style/MessageWindows.h"

StyleSheet::Typefaces::Typefaces()
    : semiBold (juce::Typeface::createSystemTypefaceFor (VarnockResources::Poppins_600SemiBold_ttf,
                                                         (size_t) VarnockResources::Poppins_600SemiBold_ttfSize)),
      semiBoldItalic (juce::Typeface::createSystemTypefaceFor (VarnockResources::Poppins_600SemiBold_Italic_ttf,
                                                               (size_t) VarnockResources::Poppins_600SemiBold_Italic_ttfSize))
{
}

StyleSheet::StyleSheet()
{
    // The accent comes before the first build: the header-band colours derive from it.
    const auto defaultSeed = juce::Colours::skyblue.withBrightness (0.1f).withSaturation (0.25f);
    setColour (accentColourId, juce::Colours::goldenrod);
    buildColors (defaultSeed);
    buildIcons();
    setDefaultSansSerifTypeface (typefaces->semiBold);
}

StyleSheet::~StyleSheet() = default;

StyleSheet* StyleSheet::getDefault()
{
    return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

namespace
{
/** Windows made before the style sheet arrived (the standalone app makes its window before the
    processor) still wear the stock window colour; those take the palette's. A window given a
    colour of its own keeps it. */
void recolourStockWindows (juce::Colour stockColour, juce::Colour paletteColour)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i)))
            if (window->getBackgroundColour() == stockColour)
                window->setBackgroundColour (paletteColour);
}
}   // namespace

StyleSheet& StyleSheet::installIfMissing()
{
    if (auto* installed = getDefault())
        return *installed;

    const auto stockWindowColour = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    // Deleted at shut-down by juce, never by us.
    auto* styleSheet = new StyleSheet();
    juce::LookAndFeel::setDefaultLookAndFeel (styleSheet);
    // Faces already looked up for a font stay cached under its name; without this, text that was
    // measured before the style sheet arrived would keep a system face.
    juce::Typeface::clearTypefaceCache();
    recolourStockWindows (stockWindowColour, styleSheet->findColour (juce::ResizableWindow::backgroundColourId));
    // Notices need the palette, so the windows that show them arrive with it. Each window owns itself.
    // A headless host has no screen to centre a window on, nor a desktop to put it on.
    MessageWindows::setPresenter ([] (const juce::String& text) {
        if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            new DisplayWindow (text, false);
    });
    return *styleSheet;
}

juce::Typeface::Ptr StyleSheet::getTypefaceForFont (const juce::Font& font)
{
    // Whole words only: a family such as "Italiana" in a style name is no slant request.
    const auto words = juce::StringArray::fromTokens (font.getTypefaceStyle(), " -_,", "");
    const bool slanted = words.contains ("Italic", true) || words.contains ("Oblique", true);
    return slanted ? typefaces->semiBoldItalic : typefaces->semiBold;
}
