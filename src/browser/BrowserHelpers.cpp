/*
 * Defines the lock that guards the search results and small stateless helpers that read a result's
 * tree. The tree readers take no lock themselves, so a caller that may meet a running search holds
 * _searchLock around them. dragLabelOf supplies the text and makeRowDragImage the picture for a
 * dragged row.
 */
#include "browser/BrowserHelpers.h"
#include "ui/style/StyleSheet.h"

juce::CriticalSection _searchLock;

juce::URL getAssetURL (const juce::ValueTree& node)
{
    juce::URL result;
    const auto asset = node.getChildWithName ("asset");
    if (asset.isValid())
    {
        if (asset.hasProperty ("download_link"))
            result = juce::URL (asset["download_link"].toString());
        else if (asset.hasProperty ("preview_link"))
            result = juce::URL (asset["preview_link"].toString());
    }
    // Read last so that the row's own preview overrides whatever the asset child gave; the result
    // stays an empty URL when neither has a link.
    if (node.hasProperty ("preview_link"))
        result = juce::URL (node["preview_link"].toString());
    return result;
}

bool isExistingFile (const juce::String& path)
{
    // The path is tested as text first, because juce::File expects an absolute path and a relative
    // one would trip its assertion.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

juce::PopupMenu makeInspectionMenu (const juce::ValueTree& node)
{
    const auto addProperties = [] (juce::PopupMenu& menu, const juce::ValueTree& tree) {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            // The id is -1 because a PopupMenu keeps 0 for a dismissed menu.
            menu.addItem (-1, name.toString() + " : " + tree[name].toString(), true, false);
        }
    };

    juce::PopupMenu menu;
    for (const auto& child : node)
    {
        juce::PopupMenu sub;
        addProperties (sub, child);
        menu.addSubMenu (child.getType().toString(), sub);
    }
    addProperties (menu, node);
    return menu;
}

void displayAsPopup (const juce::ValueTree& node)
{
    // Returns at once; no callback is passed, so a choice has no effect.
    makeInspectionMenu (node).showMenuAsync (juce::PopupMenu::Options());
}

juce::String dragLabelOf (const juce::ValueTree& node)
{
    const auto title = node["title"].toString();
    return title.isNotEmpty() ? title : node["name"].toString();
}

juce::Image makeRowDragImage (const juce::Component& colours, const juce::String& label, juce::Image::PixelFormat format)
{
    constexpr float w = 200.0f, h = 20.0f;
    juce::Image image (format, (int) w, (int) h, true);
    juce::Graphics g (image);
    const auto c = colours.findColour (StyleSheet::widgetColourId);
    g.setColour (c);
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f);
    // A radial gradient from a lighter to a darker shade, with the hue turned by 200 / 15000,
    // about 0.013, gives the two outlines a slight relief.
    g.setGradientFill (juce::ColourGradient (c.withMultipliedBrightness (1.35f), 0.2f * w, 0.2f * h,
                                             c.withMultipliedBrightness (0.75f).withRotatedHue (w / 15000.0f), 0.9f * w,
                                             0.9f * h, true));
    g.drawRoundedRectangle (1.5f, 1.5f, w - 3.0f, h - 3.0f, 4.0f, 1.5f);
    g.drawRoundedRectangle (0.75f, 0.75f, w - 1.5f, h - 1.5f, 4.0f, 1.5f);
    g.setColour (colours.findColour (StyleSheet::textColourId));
    g.drawText (label, 4, 4, (int) w - 8, (int) h - 8, juce::Justification::centredLeft, true);
    g.setColour (colours.findColour (StyleSheet::outlineColourId));
    g.drawRect (0.0f, 0.0f, w, h, 1.0f);
    return image;
}
