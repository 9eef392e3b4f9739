/*
 * Paints buttons, scrollbars, text fields, menus, labels, sliders, resizers and table headers when
 * juce asks, working out geometry and colours afresh in each call. Where a colour is looked up
 * through the widget, one set on that widget beats the palette; the palette itself must have been
 * built first, as the constructor does. Text and drawable buttons share paintAsButton, and linear
 * sliders draw their track before handing over to drawLinearSliderThumb. Painting is not
 * read-only: combo boxes, sliders and drawable buttons get properties changed on the way. The
 * combo box and rotary code test first, so that one paint does not keep asking for another.
 */
#include "ui/style/StyleSheet.h"

namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Graphics;

/** Neighbouring widgets differ slightly in hue, by where they sit in their parent. */
float positionHue (const juce::Component& c, float scale = 1.0f)
{
    // The result is a fraction of a full hue turn, as withRotatedHue expects. A widget at (300,
    // 150) gets 450 / 15000 = 0.03, about 11 degrees. Moving a widget therefore changes its tint
    // at the next paint.
    return (float) (c.getX() + c.getY()) * scale / 15000.0f;
}

bool isVerticalStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
           || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
}

bool isTwoValueStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
}

/** The value's place along the slider, and where its fill starts: bipolar ranges fill from zero. */
std::pair<float, float> fillSpan (juce::Slider& slider)
{
    // Goes through the slider's own mapping, so a skewed range fills to where the value really
    // sits. With a linear range of -10 to 30, zero lies at 0.25: the value 10 gives {0.25, 0.5}
    // and the value -10 gives {0, 0.25}.
    const auto proportion = (float) slider.valueToProportionOfLength (slider.getValue());
    // Both comparisons are strict: a range that merely touches zero, such as -20 to 0, fills from
    // its low end.
    const bool bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    const auto zero = bipolar ? (float) slider.valueToProportionOfLength (0.0) : 0.0f;
    return { juce::jmin (zero, proportion), juce::jmax (zero, proportion) };
}

juce::String capitaliseFirst (const juce::String& s)
{
    // The rest keeps its case, and an empty string stays empty.
    return s.substring (0, 1).toUpperCase() + s.substring (1);
}
}   // namespace

//==============================================================================
void StyleSheet::paintAsButton (Graphics& g, juce::Component& c, bool highlighted, bool down, bool on)
{
    // The size limit also keeps the corner radius below positive: a height of 10 gives 10 / 3 - 2
    // = 1, while a height of 5 would give -1.
    const int w = c.getWidth(), h = c.getHeight();
    if (w < 10 || h < 10)
        return;

    const bool alwaysOn = c.getProperties().contains ("alwaysOn");
    auto body = c.findColour (on || alwaysOn ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    if (highlighted || down)
        body = body.withMultipliedBrightness (1.1f);
    // These factors stack on the highlight above, so a disabled button that is also highlighted
    // ends at 1.1 * 0.66, about 0.73 of its brightness.
    if (! c.isEnabled())
        body = body.withMultipliedSaturation (0.33f).withMultipliedAlpha (0.33f).withMultipliedBrightness (0.66f);
    body = body.withRotatedHue (positionHue (c));

    const auto centreX = (float) (w / 2);
    // A radial gradient centred on the middle of the top edge, with a radius of 1.33 heights. The
    // bottom middle is thus about three quarters of the way to the second colour, so an opaque
    // body fades there from alpha 255 to about 111, not fully to 64.
    ColourGradient glow (body, centreX, 0.0f, body.withAlpha ((juce::uint8) 0x40), centreX, 1.33f * (float) h, true);
    ColourGradient rim (body, centreX, 0.0f, body.withMultipliedBrightness (0.3f), centreX, 1.33f * (float) h, true);

    // The inset of one pixel leaves room for the outline, which is stroked along this same shape
    // and would otherwise be cut at the component's edge.
    const juce::Rectangle<float> shape (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f);
    // Unlike "alwaysOn", this property counts by its value, so setting it to false keeps the
    // rounded shape.
    const bool square = (bool) c.getProperties().getWithDefault ("square", false);
    // Integer division first: a height of 30 gives a radius of 8, and 31 gives the same.
    const auto corner = (float) (h / 3 - 2);

    g.setGradientFill (glow);
    if (square)
        g.fillRect (shape);
    else
        g.fillRoundedRectangle (shape, corner);

    g.setGradientFill (rim);
    if (square)
        g.drawRect (shape, 1.0f);
    else
        g.drawRoundedRectangle (shape, corner, 1.0f);
}

void StyleSheet::drawButtonBackground (Graphics& g, juce::Button& button, const Colour&, bool highlighted, bool down)
{
    // The colour juce passes in is ignored because paintAsButton looks up its own. The toggle
    // state picks between the on and off colours; pressing only brightens the result.
    paintAsButton (g, button, highlighted, down, button.getToggleState());
}

juce::Font StyleSheet::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A height of 20 gives 14; from 23 upwards the cap of 16 holds.
    return juce::Font (juce::jmin (0.7f * (float) buttonHeight, 16.0f));
}

void StyleSheet::drawButtonText (Graphics& g, juce::TextButton& button, bool, bool down)
{
    const int w = button.getWidth(), h = button.getHeight();
    // The text box is 8 smaller than the button each way, so the smallest button that gets text
    // leaves it 4 by 4.
    if (w < 12 || h < 12)
        return;

    g.setFont (getTextButtonFont (button, h));

    using TB = juce::TextButton;
    // This is the colour that the text is mixed towards further down: an untoggled button's text
    // moves 66% of the way to it.
    const auto body = button.findColour (down ? TB::buttonOnColourId : TB::buttonColourId);
    auto text = button.findColour (down ? TB::textColourOnId : TB::textColourOffId).withRotatedHue (positionHue (button));
    if (! button.isEnabled())
        text = text.withAlpha ((juce::uint8) 0x54).withMultipliedBrightness (0.5f);
    // A button that is never toggled on always shows this dimmed text.
    if (! button.getToggleState())
        text = text.interpolatedWith (body, 0.66f);

    g.setColour (text);
    g.drawFittedText (button.getButtonText(), 4, 4, w - 8, h - 8, juce::Justification::centred, 2);
}

void StyleSheet::drawToggleButton (Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    // The toggle is shown by colour alone, with no tick box: gold when on, otherwise the text
    // colour at a third of full opacity and half its saturation.
    const auto colour = button.getToggleState()
                            ? Colour (juce::Colours::gold)
                            : button.findColour (textColourId).withAlpha ((juce::uint8) 0x54).withMultipliedSaturation (0.5f);

    g.setColour (colour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 5.0f, 0.7f);
    g.setFont (juce::jmin (0.75f * h, 12.0f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 10);
}

void StyleSheet::drawDrawableButton (Graphics& g, juce::DrawableButton& button, bool highlighted, bool down)
{
    // The icon's outline meets the text colour half-way, so icons sit in the palette's contrast.
    if (auto* icon = dynamic_cast<juce::DrawablePath*> (button.getCurrentImage()))
    {
        const auto stroke = icon->getStrokeFill();
        // Only a plain colour has a single brightness to average; a gradient or image stroke is
        // left as it is.
        if (stroke.isColour())
        {
            const float brightness = (stroke.colour.getBrightness() + button.findColour (textColourId).getBrightness()) * 0.5f;
            icon->setStrokeFill (stroke.colour.withBrightness (brightness));
        }
    }
    // Only the body is painted here. The icon is a child component of the button, so juce draws it
    // afterwards, on top.
    paintAsButton (g, button, highlighted, down, button.getToggleState());
}

//==============================================================================
void StyleSheet::drawScrollbar (Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                                int thumbStart, int thumbSize, bool, bool)
{
    const auto thickness = (float) (vertical ? width : height);
    const auto fx = (float) x, fy = (float) y, w = (float) width, h = (float) height;

    g.setColour (bar.findColour (juce::ScrollBar::backgroundColourId));
    g.fillRect (x, y, width, height);

    juce::Path track;
    // The radius is half the inset thickness, which makes the ends semicircles: a bar 10 wide has
    // a track 8 wide with radius 4.
    track.addRoundedRectangle (fx + 1.0f, fy + 1.0f, w - 2.0f, h - 2.0f, (thickness - 2.0f) / 2.0f);

    juce::Path thumb;
    // With no thumb to show the path stays empty, and the method returns once the track is done.
    if (thumbSize > 0)
    {
        // The thumb's start is already measured in the bar's own coordinates, so x or y is not
        // added along its length. A start of 100 and a size of 40 cover 102 to 138 after the inset
        // of 2 at each end.
        const auto start = (float) thumbStart, size = (float) thumbSize;
        const auto corner = (thickness - 4.0f) / 2.0f;
        if (vertical)
            thumb.addRoundedRectangle (fx + 2.0f, start + 2.0f, w - 4.0f, size - 4.0f, corner);
        else
            thumb.addRoundedRectangle (start + 2.0f, fy + 2.0f, size - 4.0f, h - 4.0f, corner);
    }

    // A gradient across the thickness, from a fraction of it to another.
    const auto across = [&] (Colour from, float fromFraction, Colour to, float toFraction) {
        // The fractions run across the bar's thickness, not along it: on a vertical bar 10 wide at
        // x = 0, 0.6 to 1.0 means x = 6 to x = 10. Before the first point the first colour simply
        // continues.
        if (vertical)
            return ColourGradient (from, fx + fromFraction * w, 0.0f, to, fx + toFraction * w, 0.0f, false);
        return ColourGradient (from, 0.0f, fy + fromFraction * h, to, 0.0f, fy + toFraction * h, false);
    };
    const auto black = [] (int alpha) { return juce::Colours::black.withAlpha ((juce::uint8) alpha); };

    const auto thumbColour = bar.findColour (juce::ScrollBar::thumbColourId);
    // The style sheet decides between a flat track and a shaded one, while the colour itself is
    // looked up through the bar. The shaded track is the thumb colour darkened by about 27% black
    // at the near edge, easing to 10% at 70% of the thickness.
    if (isColourSpecified (juce::ScrollBar::trackColourId))
        g.setColour (bar.findColour (juce::ScrollBar::trackColourId));
    else
        g.setGradientFill (across (thumbColour.overlaidWith (black (0x44)), 0.0f, thumbColour.overlaidWith (black (0x19)), 0.7f));
    g.fillPath (track);

    // A second pass over the track adds a shadow on the far side only: nothing up to 60% of the
    // thickness, then up to 10% black at the edge.
    g.setGradientFill (across (black (0), 0.6f, black (0x19), 1.0f));
    g.fillPath (track);

    if (thumbSize <= 0)
        return;

    g.setColour (thumbColour);
    g.fillPath (thumb);

    {
        // The clip to the far half must end with this block, or the thumb's outline below would be
        // drawn on that half only. Subtracting the halved size keeps odd sizes whole: a width of
        // 11 clips to 6 pixels starting at 5.
        const Graphics::ScopedSaveState state (g);
        if (vertical)
            g.reduceClipRegion (x + width / 2, y, width - width / 2, height);
        else
            g.reduceClipRegion (x, y + height / 2, width, height - height / 2);
        g.setGradientFill (across (black (0x10), 0.6f, black (0), 1.0f));
        g.fillPath (thumb);
    }

    g.setColour (black (0x4c));
    g.strokePath (thumb, juce::PathStrokeType (0.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void StyleSheet::drawTreeviewPlusMinusBox (Graphics& g, const juce::Rectangle<float>& area, Colour, bool isOpen, bool isMouseOver)
{
    // The triangle is built in a 1 by 1 square and scaled into place below. It points down for an
    // open row and right for a closed one.
    juce::Path triangle;
    if (isOpen)
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    // The same grey on light and dark rows.
    g.setColour (Colour (0.0f, 0.0f, 0.5f, (juce::uint8) (isMouseOver ? 0xcc : 0x80)));

    // Two pixels are left free at each side, and the middle half of the height is used. An area of
    // 16 by 20 at the origin gives a target of 12 by 10 at (2, 5), in which the triangle, keeping
    // its proportions, becomes 10 by 10. The lower bound of zero stops narrow areas from giving
    // negative sizes.
    const juce::Rectangle<float> target (area.getX() + 2.0f, area.getY() + area.getHeight() / 4.0f,
                                         juce::jmax (0.0f, area.getWidth() - 4.0f), juce::jmax (0.0f, area.getHeight() / 2.0f));
    if (target.isEmpty())
        g.fillPath (triangle);
    else
        g.fillPath (triangle, triangle.getTransformToScaleToFit (target, true));
}

//==============================================================================
void StyleSheet::fillTextEditorBackground (Graphics& g, int, int, juce::TextEditor& editor)
{
    g.fillAll (editor.isEnabled() ? editor.findColour (juce::TextEditor::backgroundColourId)
                                  : editor.findColour (widgetColourId));
}

void StyleSheet::drawTextEditorOutline (Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The disabled case is tested first and so wins over focus. A read-only editor keeps the
    // normal outline even with focus, since typing into it changes nothing.
    auto colour = editor.findColour (juce::TextEditor::outlineColourId);
    if (! editor.isEnabled())
        colour = colour.withAlpha ((juce::uint8) 0x80);
    else if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
        colour = editor.findColour (juce::TextEditor::focusedOutlineColourId);

    g.setColour (colour);
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
void StyleSheet::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    const auto w = (float) width, h = (float) height;
    // There is no component here whose position could give the hue, so the menu's size does: 200
    // by 300 gives 500 * 1.1 / 15000, about 0.037 of a turn.
    const auto hue = (w + h) * 1.1f / 15000.0f;
    const auto edge = findColour (edgeColourId);

    g.setGradientFill (ColourGradient (findColour (widgetColourId), 0.0f, 0.0f,
                                       findColour (backgroundColourId).darker (0.4f).withRotatedHue (hue), w, h, true));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    g.setGradientFill (ColourGradient (edge, 0.0f, 0.0f, edge.withRotatedHue (hue), w, h, true));
    // The half-pixel inset centres the 1 pixel line on the outermost pixels, which keeps it sharp
    // and inside the menu.
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.0f);
}

void StyleSheet::drawPopupMenuSectionHeader (Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    const auto hue = (float) (area.getX() / 2 + area.getY() / 2) / 15000.0f;

    g.setColour (findColour (widgetColourId).withRotatedHue (hue));
    g.fillRect (area);

    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (juce::PopupMenu::headerTextColourId).withRotatedHue (hue));
    // The text stands on a line at 80% of the height, so a header 20 high keeps 4 pixels free
    // beneath it.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) (0.8f * (float) area.getHeight()),
                      juce::Justification::bottomLeft, 1);
}

void StyleSheet::drawComboBox (Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    // The sizes come from the box itself, and the button rectangle juce passes in is not used.
    const int w = box.getWidth(), h = box.getHeight();
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId).withAlpha ((juce::uint8) 0x80));

    const auto outline = box.findColour (outlineColourId);
    g.setGradientFill (ColourGradient (outline.withAlpha ((juce::uint8) 0), 0.0f, 0.0f,
                                       outline.withAlpha ((juce::uint8) 0x80), 0.0f, (float) h, false));
    g.drawRect (0, 0, w, h, 1);

    // The combo box keeps its text in a child label, which is centred from here. Changing the
    // label asks for a repaint, so the test for a different justification is what stops each paint
    // from causing another.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getJustificationType() != juce::Justification::centred)
        {
            label->setJustificationType (juce::Justification::centred);
            label->repaint();
        }

    // The arrow sits in a square at the right end. A box of 120 by 24 gives s = 24 and o = 96, so
    // the tip is at (108, 15.6) and the base runs from 103.2 to 112.8 at y = 10.8.
    const auto s = (float) juce::jmin (w, h);
    const auto o = (float) w - s;
    juce::Path arrow;
    arrow.addTriangle (o + 0.5f * s, 0.65f * s, o + 0.7f * s, 0.45f * s, o + 0.3f * s, 0.45f * s);
    g.setColour (box.findColour (textColourId).withAlpha ((juce::uint8) (box.isEnabled() ? 0x26 : 0x0b)));
    g.fillPath (arrow);
}

juce::String StyleSheet::textToShow (const juce::Label& label)
{
    const auto text = label.getText();
    // The label's name decides, not its text, and a part of the name is enough: "Confirm Password"
    // counts as a password field.
    if (! label.getName().containsIgnoreCase ("password"))
        return text;

    // The account form's prompts are the only password-field texts shown in clear; anything
    // else, even a password that contains the word, is hidden.
    if (text.equalsIgnoreCase ("password") || text.equalsIgnoreCase ("password (confirm)"))
        return text;
    return juce::String::repeatedString ("*", text.length());
}

void StyleSheet::drawLabel (Graphics& g, juce::Label& label)
{
    auto colour = label.findColour (juce::Label::textColourId);
    if (! label.isEnabled())
        colour = colour.withMultipliedAlpha (0.25f);

    const int w = label.getWidth(), h = label.getHeight();
    // While the label is being edited its text editor lies over it, and text drawn here could show
    // through from behind.
    if (w < 10 || h < 10 || label.isBeingEdited())
        return;

    g.setColour (colour);
    g.setFont (label.getFont());
    // The line limit is so generous that the height, not the limit, ends up restricting the lines:
    // a label 24 high allows 18. Text that still does not fit is squeezed no further than the
    // label's own minimum scale.
    g.drawFittedText (textToShow (label), 3, 3, w - 6, h - 6, label.getJustificationType(),
                      juce::jmax (1, h - 6), label.getMinimumHorizontalScale());
}

//==============================================================================
void StyleSheet::drawLinearSlider (Graphics& g, int x, int y, int, int, float, float minPos, float maxPos,
                                   const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The alpha belongs to the whole component, so child components such as a text box fade with
    // it. A value set elsewhere is replaced at the next paint.
    const float alpha = slider.isEnabled() ? 1.0f : 0.5f;
    if (slider.getAlpha() != alpha)
        slider.setAlpha (alpha);

    // The track spans the whole slider rather than the area juce passes in, so positions below are
    // recomputed from the value instead of taken from the position argument.
    const int W = slider.getWidth(), H = slider.getHeight();
    const bool vertical = isVerticalStyle (style);

    if (isTwoValueStyle (style))
    {
        const auto fx = (float) x, fy = (float) y;
        g.setColour (findColour (shadowColourId).withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle (fx, fy + (float) (H / 4), (float) W, (float) (H / 2), 4.0f);

        const auto text = findColour (textColourId);
        const bool enabled = slider.isEnabled();
        const auto selection = text.withAlpha ((juce::uint8) (enabled ? 0x80 : 0x40));
        const auto marker = enabled ? text : text.withMultipliedBrightness (0.5f);

        // Vertical sliders put their minimum below the maximum; the selection spans both.
        const auto from = juce::jmin (minPos, maxPos), span = std::abs (maxPos - minPos);
        // Positions grow downwards, so a vertical slider with its minimum at 150 and its maximum
        // at 40 gets a selection from 40 with a span of 110.
        g.setColour (selection);
        if (vertical)
            g.fillRoundedRectangle (fx + (float) (W / 4), from, (float) (W / 2), span, 4.0f);
        else
            g.fillRoundedRectangle (from, fy + (float) (H / 4), span, (float) (H / 2), 4.0f);

        g.setColour (marker);
        // Drawn after the selection so that both end markers lie on top of it.
        for (float pos : { minPos, maxPos })
        {
            if (vertical)
                g.drawLine (fx, pos, fx + (float) W, pos, 3.0f);
            else
                g.drawLine (pos, fy, pos, fy + (float) H, 3.0f);
        }
        return;
    }

    const auto proportion = (float) slider.valueToProportionOfLength (slider.getValue());
    // On a slider 200 long with a linear range of -1 to 1, the value 0.5 gives lo = 0.5 and hi =
    // 0.75. Horizontally that fills 50 pixels from x = 100; vertically it is flipped, filling 50
    // pixels from y = 50 down to the middle.
    const auto [lo, hi] = fillSpan (slider);
    const auto background = slider.findColour (juce::Slider::backgroundColourId);
    const auto track = slider.findColour (juce::Slider::trackColourId);

    if (vertical)
    {
        g.setColour (background);
        g.fillRect ((float) (W / 4), 0.0f, (float) (W / 2), (float) H);
        g.setColour (track);
        g.fillRect ((float) (W / 4), (float) H - hi * (float) H, (float) (W / 2), (hi - lo) * (float) H);
        // The position passed is measured from the bottom, but the thumb code does not use it for
        // vertical styles: it works out its own place from the value.
        drawLinearSliderThumb (g, x, y, W, H, proportion * (float) H, minPos, maxPos, style, slider);
    }
    else
    {
        g.setColour (background);
        g.fillRect (0.0f, (float) (H / 4), (float) W, (float) (H / 2));
        g.setColour (track);
        g.fillRect (lo * (float) W, (float) (H / 4), (hi - lo) * (float) W, (float) (H / 2));
        drawLinearSliderThumb (g, x, y, W, H, proportion * (float) W, minPos, maxPos, style, slider);
    }
}

void StyleSheet::drawLinearSliderBackground (Graphics& g, int x, int y, int width, int height, float, float, float,
                                             const juce::Slider::SliderStyle, juce::Slider&)
{
    g.setColour (juce::Colours::green);
    g.fillRect (x, y, width, height);
}

void StyleSheet::drawLinearSliderThumb (Graphics& g, int, int y, int width, int height, float sliderPos, float, float,
                                        const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The second condition keeps the marker's height positive. With y = 0 and a height of 20 the
    // line starts at 2 and is 16 long.
    if (slider.getSliderStyle() == juce::Slider::LinearBar && height - 2 > y + 2)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xa8));
        g.fillRect ((int) sliderPos, y + 2, 1, height - 2 - (y + 2));
    }

    // Only the horizontal position counts here, so sliders stacked in one column share the same
    // tint.
    const auto hue = (float) slider.getX() * 1.1f / 15000.0f;
    const auto cBG = slider.findColour (backgroundColourId).withRotatedHue (hue);
    const auto cRaised = slider.findColour (outlineColourId).withRotatedHue (hue);
    const auto cSurface = slider.findColour (widgetColourId).withRotatedHue (hue);
    const auto cFG = slider.findColour (textColourId).withRotatedHue (hue);
    const auto h = (float) height;

    if (style == juce::Slider::LinearHorizontal)
    {
        // A quarter of the height is half the thumb's width, and the limits keep the thumb inside
        // the slider. At 200 by 40, q is 10, so the centre stays within 10 to 190 and the thumb is
        // 20 wide.
        const int q = height / 4;
        const auto tx = (float) juce::jlimit (q, width - q, (int) sliderPos);
        const auto fq = (float) q;

        // The stops at 0.3 and 0.6 hold the background colour as a flat band, with the raised
        // colour above it and the surface colour below.
        ColourGradient body (cRaised, tx, 0.0f, cSurface, tx, h, false);
        body.addColour (0.3, cBG);
        body.addColour (0.6, cBG);
        g.setGradientFill (body);
        g.fillRoundedRectangle (tx - fq, 0.0f, h / 2.0f, h, 6.0f);

        g.setGradientFill (ColourGradient (cBG, tx, 0.0f, cRaised, tx, h, false));
        const auto step = h / 6.0f;
        for (int i = -2; i <= 2; ++i)
            g.drawLine (tx + (float) i * step, 4.0f, tx + (float) i * step, h - 4.0f, 0.7f);

        g.setGradientFill (ColourGradient (cFG, tx + fq, 0.0f, cBG, tx + fq, h, true));
        g.drawRoundedRectangle (tx - fq, 1.0f, h / 2.0f, h - 2.0f, 6.0f, 0.5f);
        return;
    }

    const auto size = (float) juce::jmin (width, 35);
    const auto q = size / 4.0f;
    // Without this the limits used for ty would cross. At the full size of 35, q is 8.75, so the
    // height must exceed 17.5 for a thumb to be drawn.
    if (q >= h - q)
        return;

    const auto proportion = (float) slider.valueToProportionOfLength (slider.getValue());
    // One minus the proportion, because y grows downwards: at a height of 200, a proportion of
    // 0.25 lands at 150. The cast drops the fraction so that the thumb moves in whole pixels.
    const auto ty = (float) (int) juce::jlimit (q, h - q, (1.0f - proportion) * h);
    const auto cx = (float) width / 2.0f - size / 2.0f;

    // The thumb is two halves that meet at ty, the upper shading from the text colour to the
    // background and the lower from the background to the surface colour. The outline is then
    // centred on that seam, reaching an eighth of the size to each side.
    g.setGradientFill (ColourGradient (cFG, 0.0f, ty - q, cBG, 0.0f, ty, false));
    g.fillRoundedRectangle (cx, ty - q, size, q, 4.0f);
    g.setGradientFill (ColourGradient (cBG, 0.0f, ty, cSurface, 0.0f, ty + q, false));
    g.fillRoundedRectangle (cx, ty, size, q, 4.0f);
    g.setColour (cBG);
    g.drawRoundedRectangle (cx + 3.0f, ty - size / 8.0f, size - 6.0f, q, 4.0f, 1.0f);
}

void StyleSheet::drawRotarySlider (Graphics& g, int, int, int, int, float, float startAngle, float endAngle, juce::Slider& slider)
{
    // The knob shows its own name and value, so a text box would only repeat them.
    if (slider.getTextBoxPosition() != juce::Slider::NoTextBox)
    {
        // Removing the text box makes the test above fail at the next paint, so this runs once
        // unless a box is set again. The look-and-feel change makes the slider rebuild its child
        // components and layout without the box.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.repaint();
        slider.sendLookAndFeelChange();
    }

    const auto W = (float) slider.getWidth(), H = (float) slider.getHeight();
    // The radii run to the middle of the 6 pixel stroke, hence 3 pixels less at each side. A knob
    // 60 wide has rx = 27 around a centre of 30, so the stroke's outer edge just reaches the
    // bounds.
    const auto rx = (W - 6.0f) / 2.0f, ry = (H - 6.0f) / 2.0f;
    const juce::PathStrokeType stroke (6.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto proportion = (float) slider.valueToProportionOfLength (slider.getValue());

    juce::Path arc;
    arc.addCentredArc (rx + 3.0f, ry + 3.0f, rx, ry, 0.0f, startAngle, endAngle, true);
    g.setColour (slider.findColour (shadowColourId));
    g.strokePath (arc, stroke);

    juce::Path value;
    // Angles run clockwise from twelve o'clock. From 1.2 pi to 2.8 pi, a proportion of 0.5 ends at
    // 2 pi, straight up. The arc starts at the low end even for ranges that cross zero, unlike the
    // fill of linear sliders.
    value.addCentredArc (rx + 3.0f, ry + 3.0f, rx, ry, 0.0f, startAngle, startAngle + proportion * (endAngle - startAngle), true);
    g.setColour (slider.findColour (outlineColourId));
    g.strokePath (value, stroke);

    const auto text = slider.findColour (textColourId);
    const int w = slider.getWidth(), h = slider.getHeight();
    g.setColour (text.withAlpha ((juce::uint8) 0x99));
    // Centred in the upper half, so the name sits above the value, which is centred on the whole
    // knob.
    g.drawText (slider.getName(), 0, 0, w, h / 2, juce::Justification::centred, true);
    g.setColour (text);
    g.drawText (slider.getTextFromValue (slider.getValue()), 0, 0, w, h, juce::Justification::centred, true);
}

//==============================================================================
void StyleSheet::drawCornerResizer (Graphics& g, int w, int h, bool, bool)
{
    g.setColour (isColourSpecified (textColourId) ? findColour (textColourId) : juce::Colours::black);
    // Both lines stop 2 pixels short of the point where they would meet: in a 16 by 16 corner they
    // run along x = 8 and y = 8 and end at 6.
    const auto hw = (float) (w / 2), hh = (float) (h / 2);
    g.drawLine (hw, 0.0f, hw, hh - 2.0f, 0.5f);
    g.drawLine (0.0f, hh, hw - 2.0f, hh, 0.5f);
}

void StyleSheet::drawResizableFrame (Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    if (border.isEmpty())
        return;

    // The content is cut out of the clip, so the frame cannot paint over it. A 100 by 100 window
    // with a border of 4 has its content at (4, 4), 92 by 92, and the line is a ring one pixel
    // outside that; the rest of the border is left unpainted.
    const juce::Rectangle<int> content (border.getLeft(), border.getTop(), w - border.getLeftAndRight(), h - border.getTopAndBottom());
    const Graphics::ScopedSaveState state (g);
    g.excludeClipRegion (content);
    g.setColour (isColourSpecified (backgroundColourId) ? findColour (backgroundColourId) : juce::Colours::black);
    const auto frame = content.expanded (1);
    // A window smaller than its borders would give negative sizes, which are raised to zero.
    g.drawRect (frame.getX(), frame.getY(), juce::jmax (0, frame.getWidth()), juce::jmax (0, frame.getHeight()), 1);
}

int StyleSheet::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    const juce::Font font ((float) tabDepth * 0.6f);
    const int width = font.getStringWidth (button.getButtonText().trim()) + getTabButtonOverlap (tabDepth) * 2;
    // The extra 20 is added after the limits: for a depth of 30 the text may claim 60 to 240, so
    // the tab is 80 to 260 wide.
    return juce::jlimit (tabDepth * 2, tabDepth * 8, width) + 20;
}

//==============================================================================
void StyleSheet::drawTableHeaderBackground (Graphics& g, juce::TableHeaderComponent& header)
{
    const auto w = (float) header.getWidth(), h = (float) header.getHeight();
    const auto widget = findColour (widgetColourId);
    g.setGradientFill (ColourGradient (widget, 0.0f, 0.0f, findColour (outlineColourId), 0.0f, h, false));
    g.fillAll();
    g.setColour (widget);
    g.drawLine (0.0f, h, w, h);
}

void StyleSheet::drawTableHeaderColumn (Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName, int,
                                        int width, int height, bool, bool, int columnFlags)
{
    // The comparison ignores case, so the capital letter just added does not affect it.
    auto title = capitaliseFirst (columnName);
    if (title.equalsIgnoreCase ("User_Name"))
        title = "User";

    g.setFont (juce::Font (13.0f, juce::Font::italic));
    // Taken from the members kept with the palette, so a colour set on the header component has no
    // effect on the title or the sort arrow.
    g.setColour (textColour.withMultipliedAlpha (0.5f));
    g.drawText (title, 4, 4, width - 8, height - 8, juce::Justification::centredLeft, false);

    const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (forwards || backwards)
    {
        // The arrow takes the left half of a square at the column's right end. At 120 by 20 it
        // spans x = 100 to 110: sorted forwards, the base is at 13 and the tip at 7, pointing up;
        // backwards swaps the two.
        const auto h = (float) height, left = (float) (width - height);
        const auto base = (forwards ? 0.65f : 0.35f) * h, tip = (forwards ? 0.35f : 0.65f) * h;
        juce::Path triangle;
        triangle.addTriangle (left, base, left + 0.25f * h, tip, left + 0.5f * h, base);
        // Drawn after the title, so the arrow covers the end of a long one.
        g.setColour (highlightColour);
        g.fillPath (triangle);
    }

    // The separator is 6 shorter than the header, so 7 is the least height that leaves a pixel to
    // draw.
    if (height >= 7)
    {
        g.setColour (findColour (widgetColourId));
        g.fillRect (width - 1, 3, 1, height - 6);
    }
}
