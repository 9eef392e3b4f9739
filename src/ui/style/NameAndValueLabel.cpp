/*
 * Turns a parameter's value into musical text and shows it for a while in place of the name. A
 * change runs through the link's callback to showValue, which sets the value text and starts a
 * timer; timerCallback then puts the name back. getCurrentValueString also stores the normalised
 * value in lastValue, which showValue compares to skip repeats. paint picks a layout from the
 * slider's proportions, and on small knobs it builds the value text itself.
 */
#include "ui/style/NameAndValueLabel.h"
#include "parameters/ParameterReferencer.h"
#include "ui/style/TW_Slider.h"

#include <cmath>

namespace
{
/** True when x is, up to float error, a whole power of two of at least 2. */
bool isPowerOfTwoOfAtLeastTwo (double x)
{
    const auto whole = std::round (x);
    if (std::abs (x - whole) > 1.0e-4 || whole < 2.0)
        return false;
    // A power of two has a single bit set, so clearing the lowest one leaves zero: 8 & 7 is 0, but
    // 6 & 5 is 4.
    const auto n = (juce::int64) whole;
    return (n & (n - 1)) == 0;
}

juce::String noteName (double v)
{
    static const char* const names[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    // Written as a negation so that NaN, which fails both comparisons, is turned away too.
    if (! (v >= 0.0 && v < 128.0))
        return {};
    // 69 gives index 9 and octave 5 - 1, so "A4"; 60 gives "C4".
    const auto n = (int) v;
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1);
}

juce::String numberText (double v)
{
    // Decimals shrink as the number grows: 0.256 becomes "0.26", 2.53 becomes "2.5" and 12.7
    // becomes "12", since the integer cast cuts instead of rounding.
    if (v == std::floor (v))
        return juce::String ((juce::int64) v);
    const auto magnitude = std::abs (v);
    const auto fraction = magnitude - std::floor (magnitude);
    if (magnitude > 10.0)
        return juce::String ((juce::int64) v);
    if (magnitude > 1.0)
        return fraction >= 0.1 ? juce::String (v, 1) : juce::String ((juce::int64) v);
    return fraction >= 0.01 ? juce::String (v, 2) : juce::String ((juce::int64) v);
}

/** Whole numbers only: a NaN or infinite value has no text. */
bool isShowable (double v)
{
    return std::isfinite (v);
}
}   // namespace

NameAndValueLabel::NameAndValueLabel (TW_Slider* owner, juce::String name)
    : juce::Label (name, name), labelName (name), slider (owner)
{
    setJustificationType (juce::Justification::centred);
    setInterceptsMouseClicks (false, false);
    setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setFont (juce::Font (12.0f, juce::Font::plain));
    setColour (juce::TextEditor::textColourId, findColour (juce::TextEditor::textColourId));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setWantsKeyboardFocus (false);
    setName (name);
    setBounds (getX(), getY(), 50, 10);
    // Comes last because it may set the text and start the timer at once: with a parameter
    // present, the label opens on the value and turns to the name a second later.
    refreshSliderLink (owner);
}

NameAndValueLabel::~NameAndValueLabel() = default;

void NameAndValueLabel::setName (const juce::String& newName)
{
    labelName = newName;
    juce::Label::setName (newName);
}

void NameAndValueLabel::refreshSliderLink (TW_Slider* owner)
{
    // The old link goes first, so an owner without a parameter leaves none behind. The new one
    // watches owner's parameter, but the callback reads through slider, which only the constructor
    // sets; both must be the same control.
    paramAttachment.reset();
    if (owner == nullptr || owner->getParam() == nullptr)
        return;
    // The parameter is asked for again at every change: it may be gone by then.
    const auto show = [this] {
        if (auto* p = slider != nullptr ? slider->getParam() : nullptr)
            showValue (p->convertFrom0to1 (p->getValue()));
    };
    paramAttachment = std::make_unique<ParameterChangeLink> (*owner->getParam(), show);
    show();
}

void NameAndValueLabel::showValue (float userValue)
{
    // userValue serves only for the NaN test; the text is built from the parameter itself.
    if (std::isnan (userValue) || slider == nullptr)
        return;
    auto* p = slider->getParam();
    if (p == nullptr || p->getValue() == lastValue)
        return;
    setText (getCurrentValueString(), juce::dontSendNotification);
    // Starting a running timer restarts its second, so the value stays up throughout a drag.
    startTimer (1000);
}

void NameAndValueLabel::timerCallback()
{
    // The timer is left running, so the name is tried again a second later and never replaces text
    // being typed.
    if (isBeingEdited())
        return;
    setText (labelName, juce::sendNotification);
    stopTimer();
}

juce::String NameAndValueLabel::getCurrentValueString()
{
    auto* p = slider != nullptr ? slider->getParam() : nullptr;
    if (p == nullptr)
        return {};
    auto& vo = *p->getValueObject();

    // Stored before any early return, so a value that yields no text also counts as seen.
    lastValue = p->getValue();
    double v = vo.value.load();
    auto prefix = p->valueStyle;
    auto units = vo.getActiveProps().units;
    const auto beat = vo.QIndex.load();

    if (! isShowable (v))
        return {};

    if (beat == BeatQuantizations::allInts)
        v = std::round (v);

    if (p->valueNames.size() > 0)
    {
        // Spreads the names over the range and rounds down: with 5 names, position 0.7 gives 2.8
        // and so name 2, and the last name needs position 1.
        const auto n = p->valueNames.size();
        const auto position = p->getNormalisableRange().convertTo0to1 ((float) vo.value.load());
        const auto index = (int) ((float) (n - 1) * position);
        return juce::isPositiveAndBelow (index, n) ? p->valueNames[index] : juce::String();
    }

    if (units == "meas")
        prefix = beat == 0 ? juce::String() : juce::String ("1/");

    bool skipThousands = false;
    if (prefix == "1/" || prefix == "1:")
    {
        const bool negative = v < 0.0;
        if (negative)
        {
            prefix = "-" + prefix;
            v = -v;
        }
        // Values near zero have no usable reciprocal, and from about 1 upwards a plain number
        // reads better than a fraction.
        if (v < 0.0001 || v + 0.0001 > 1.0)
        {
            // Not a fraction: a plain number, its sign carried by the prefix.
            prefix = negative ? "-" : "";
        }
        else
        {
            // The reciprocal is the denominator: 0.25 gives "1/4". A triplet is two thirds of a
            // plain note, so 1/12 gives 12, 12 / 3 is a power of two, and the text is "1/8 trip".
            // A dotted note is one and a half: 3/8 gives 2.667, three times that is 8, and the
            // text is "1/4 dot". A triplet's new v is itself a power of two, so the second test
            // cannot match as well.
            v = 1.0 / v;
            units = {};
            if (isPowerOfTwoOfAtLeastTwo (v / 3.0))
            {
                units = "trip";
                v = std::round (2.0 * v / 3.0);
            }
            if (isPowerOfTwoOfAtLeastTwo (3.0 * v))
            {
                units = "dot";
                v = std::round (3.0 * v / 2.0);
            }
        }
    }
    else if (prefix == ":1")
    {
        // 0.75 gives 1 / 0.25, shown as "4.0:1"; at exactly 1 the division yields infinity, which
        // gets its own sign.
        const auto x = 1.0 / (1.0 - v);
        prefix = (x < std::numeric_limits<double>::infinity() ? juce::String (x, 1) : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"))) + ":";
        v = 1.0;
        skipThousands = true;
    }

    if (! skipThousands && v >= 1000.0)
    {
        // 1500 ms becomes 1.5 s, while other units gain a "k": 2000 Hz becomes 2 kHz.
        units = units == "ms" ? juce::String ("s") : "k" + units;
        v /= 1000.0;
    }

    // Lifts a value just below a whole number, such as 11.9995, which numberText would otherwise
    // cut to "11".
    if (std::abs (1.0 - std::fmod (v, 1.0)) < 0.001)
        v = std::round (v);

    const auto& range = vo.getActiveProps().fullRange;
    // A wide range without negative values is read as note numbers; other semitone ranges are
    // intervals and keep their number.
    if (units == "semis" && range.start >= 0.0f && range.end > 24.0f)
        return noteName (v);

    return prefix + numberText (v) + " " + units;
}

void NameAndValueLabel::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto sliderW = slider != nullptr ? slider->getWidth() : w;
    const auto sliderH = slider != nullptr ? juce::jmax (1, slider->getHeight()) : juce::jmax (1, h);
    const auto q = (float) sliderW / (float) sliderH;
    const bool forceKnob = slider != nullptr && slider->forceKnob;

    auto c = findColour (juce::Label::textColourId);
    if (slider != nullptr && ! slider->isEnabled())
        c = c.withMultipliedSaturation (0.5f).withAlpha ((juce::uint8) 0x66);
    else if (isBeingEdited())
    {
        // The text turns transparent during editing, so it does not show through behind the
        // editor.
        g.setFont (getFont());
        c = c.withAlpha ((juce::uint8) 0);
    }
    g.setColour (c);
    auto text = getText();

    if (! forceKnob && q >= 2.0f)
    {
        if (w < 20 || h < 10)
            return;
        // Masks what was entered, but leaves a text that itself contains "password", such as the
        // resting name, readable.
        if (getName().containsIgnoreCase ("password") && ! text.containsIgnoreCase ("password"))
            text = juce::String::repeatedString ("*", text.length());
        g.drawFittedText (text, { 3, 3, w - 6, h - 6 }, getJustificationType(), juce::jmax (1, h - 6), getMinimumHorizontalScale());
        return;
    }

    if (! forceKnob && q <= 0.5f)
    {
        if (slider != nullptr && slider->style == 7)
        {
            // A quarter turn anticlockwise about the centre of the bottom square maps this h by w
            // strip onto the whole column, so the text reads upwards.
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, (float) (w / 2), (float) (h - w / 2)));
            g.drawFittedText (text, { 0, h - w, h, w }, juce::Justification::centred, 1, getMinimumHorizontalScale());
        }
        else
        {
            g.setFont (juce::Font ((float) juce::jmin (12, h), juce::Font::plain));
            g.drawText (text, 0, 0, w, h, juce::Justification::centred, false);
        }
        return;
    }

    if (text.isEmpty())
        return;

    if (sliderW >= 26 && sliderH >= 26)
    {
        g.setFont (juce::Font (12.0f, juce::Font::plain));
        g.drawText (text, 0, 0, w, h, juce::Justification::centredTop, false);
        return;
    }

    // Too small for a caption under the knob: name and value share the control.
    g.setColour (c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (c.getAlpha() * 0.7f))));
    auto f = juce::jmin (12, h / 2) - 2;
    if (h >= 18)
    {
        // Shrinks the name until it fits, and draws it at 7 whether it fits or not. The height of
        // 18 guarantees a start of at least 7 (18 / 2 - 2), so the name is drawn; f keeps the size
        // found, and the value below is 2 larger.
        for (; f >= 7; --f)
        {
            const auto nameFont = getFont().withHeight ((float) f);
            if (f == 7 || nameFont.getStringWidthFloat (getName()) <= (float) w)
            {
                g.setFont (nameFont);
                g.drawText (getName(), 0, 0, w, h / 2, juce::Justification::centred, false);
                break;
            }
        }
    }
    g.setColour (c);
    g.setFont (getFont().withHeight ((float) (f + 2)));
    const auto value = getCurrentValueString();
    const auto space = value.indexOfChar (' ');
    // Cuts at the first space to save width, so "1/8 trip" shows as "1/8"; note names have no
    // space and stay whole.
    g.drawText (space < 0 ? value : value.substring (0, space), 0, h / 2, w, h / 2, juce::Justification::centred, true);
}
