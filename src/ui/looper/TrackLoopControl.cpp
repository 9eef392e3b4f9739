/*
 * Shows a strip of loop lengths, each cell twice the one to its left, between two arrows 10 pixels
 * wide. Pressing a cell turns the roll parameter on and sets the length, dragging changes the
 * length, and releasing turns the roll off. The arrows shift the visible window by halving or
 * doubling firstLength, the length of the leftmost cell. Painting reads both parameters afresh, so
 * a change from elsewhere needs only the repaint that the listener asks for.
 */
#include "ui/looper/TrackLoopControl.h"
#include "parameters/ParameterReferencer.h"
#include "parameters/ParameterValueObject.h"
#include "ui/style/StyleSheet.h"

TrackLoopControl::TrackLoopControl (MidiParam* length, MidiParam* roll) : lengthParam (length), rollParam (roll)
{
    for (auto* p : { length, roll })
        if (p != nullptr)
            p->addChangeListener (this);
}

TrackLoopControl::~TrackLoopControl()
{
    // Either parameter may have been null from the start or destroyed since, which the weak
    // references show as null.
    for (auto* p : { lengthParam.get(), rollParam.get() })
        if (p != nullptr)
            p->removeChangeListener (this);
}

// Cells are at least 30 pixels wide and number at most 11: a width of 110 gives 3, and one below
// 50 gives none, which callers must check before dividing by the count.
int TrackLoopControl::getNumCells() const noexcept { return juce::jmin ((getWidth() - 20) / 30, 11); }

juce::String TrackLoopControl::labelFor (float length)
{
    for (int k = 0; k <= 10; ++k)
    {
        const float v = minLength * (float) (1 << k);
        // Exact comparison works because scaling a float by a power of two does not round. A
        // length outside the series gets an empty label; 0.25 would read "1/4" and 8 would read
        // "8".
        if (v == length)
            return v < 1.0f ? "1/" + juce::String ((int) (1.0f / v)) : juce::String ((int) v);
    }
    return {};
}

float TrackLoopControl::lengthAt (int x) const
{
    // Needs at least one cell. At a width of 110 the three cells are 30 wide, so x = 75 gives 65 /
    // 30, cell 2, and four times firstLength.
    const int n = getNumCells();
    const float cw = (float) (getWidth() - 20) / (float) n;
    const int i = (int) ((float) (x - 10) / cw);
    return firstLength * std::pow (2.0f, (float) i);
}

void TrackLoopControl::setParam (MidiParam* p, float value)
{
    // Takes a plain value and converts it to the parameter's 0 to 1 scale; a parameter that has
    // gone is skipped.
    if (p != nullptr)
        p->updateValue (p->convertTo0to1 (value), true, 0.0);
}

void TrackLoopControl::mouseDown (const juce::MouseEvent& e)
{
    const int x = e.x, w = getWidth(), n = getNumCells();
    if (x < 10)
    {
        // The window stops moving left once its first cell has reached minLength.
        if (firstLength > minLength)
            firstLength *= 0.5f;
        return;
    }
    if (x > w - 10)
    {
        // The last visible cell decides: with 3 cells it holds 4 times firstLength, and the window
        // moves right only while that is below maxLength.
        if (n > 0 && firstLength * std::pow (2.0f, (float) (n - 1)) < maxLength)
            firstLength *= 2.0f;
        return;
    }
    // A strip too narrow for one cell has nothing to roll.
    if (n <= 0)
        return;
    setParam (rollParam.get(), 1.0f);
    setParam (lengthParam.get(), lengthAt (x));
}

void TrackLoopControl::mouseDrag (const juce::MouseEvent& e)
{
    if (getNumCells() <= 0)
        return;
    setParam (lengthParam.get(), lengthAt (e.x));
    repaint();
}

// Also runs after a press on an arrow, where the roll was not raised by this strip.
void TrackLoopControl::mouseUp (const juce::MouseEvent&) { setParam (rollParam.get(), 0.0f); }

// The arrow highlight is worked out from the pointer's position during paint, so each move needs a
// new one.
void TrackLoopControl::mouseMove (const juce::MouseEvent&) { repaint(); }

void TrackLoopControl::changeListenerCallback (juce::ChangeBroadcaster*) { repaint(); }

void TrackLoopControl::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 30 || h < 30)
        return;

    g.fillAll (findColour (StyleSheet::backgroundColourId));
    const auto text = findColour (StyleSheet::textColourId);
    const auto accent = findColour (StyleSheet::accentColourId);
    const auto mid = (float) h / 2.0f;
    g.setColour (text);
    g.drawArrow ({ 10.0f, mid, 0.0f, mid }, 0.0f, 10.0f, 10.0f);
    g.drawArrow ({ (float) (w - 10), mid, (float) w, mid }, 0.0f, 10.0f, 10.0f);

    const auto* lengthValue = lengthParam != nullptr ? lengthParam->getValueObject() : nullptr;
    // With no length parameter this is 0, which matches no cell as long as the lengths are
    // positive.
    const float current = lengthValue != nullptr ? lengthValue->value.load() : 0.0f;
    const bool rolling = rollParam != nullptr && rollParam->getValueObject() != nullptr && rollParam->getValueObject()->value.load() != 0.0f;

    const bool over = isMouseOver();
    if (over)
    {
        const int mx = getMouseXYRelative().x;
        g.setColour (text.withAlpha ((juce::uint8) 0x4c));
        if (mx < 11)
            g.fillRect (0, 0, 10, h);
        else if (mx > w - 10)
            g.fillRect (w - 10, 0, 10, h);
    }

    // 50 is the narrowest width at which getNumCells gives a cell: (50 - 20) / 30 is 1. Below it
    // only the arrows and the frame are drawn.
    if (w >= 50)
    {
        const int n = juce::jmax (1, getNumCells());
        const float cw = (float) (w - 20) / (float) n;
        g.setFont (juce::Font (11.0f));
        for (int i = 0; i < n; ++i)
        {
            const float v = firstLength * std::pow (2.0f, (float) i);
            const juce::Rectangle<int> cell ((int) (10.0f + (float) i * cw), 0, (int) cw, h);
            auto labelColour = text;
            // The current length is marked only if it lies in the visible window. While rolling it
            // is a dark accent box with a bright outline; otherwise it is faint, filled under the
            // pointer and outlined without it.
            if (v == current)
            {
                const auto box = cell.withY (4).withHeight (h - 8).toFloat();
                if (rolling)
                {
                    g.setColour (accent.withBrightness (0.1f));
                    g.fillRoundedRectangle (box, 6.0f);
                    g.setColour (accent.withBrightness (1.0f));
                    g.drawRoundedRectangle (box, 6.0f, 1.0f);
                    labelColour = accent;
                }
                else
                {
                    g.setColour (text.withAlpha ((juce::uint8) 0x4c));
                    if (over)
                        g.fillRoundedRectangle (box, 6.0f);
                    else
                        g.drawRoundedRectangle (box, 6.0f, 1.0f);
                }
            }
            g.setColour (labelColour);
            g.drawFittedText (labelFor (v), cell, juce::Justification::centred, 1, 1.0f);
        }
    }

    // Drawn last so that the highlights do not cover the frame.
    g.setColour (findColour (StyleSheet::edgeColourId));
    g.drawRect (getLocalBounds(), 1);
}
