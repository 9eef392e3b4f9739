/*
 * Polls the shared play head and draws the bar as coloured cells filled up to the current beat.
 * The timer compares the last cell and beat count with the pair it saw before and asks for a
 * repaint on a change. Paint reads the play head again instead of using that stored pair, so a
 * repaint from another cause shows the present beat too.
 */
#include "ui/frame/MetronomeDisplay.h"
#include "ui/style/KeyChanged.h"

MetronomeDisplay::MetronomeDisplay() : DisplayTimer (static_cast<juce::Component&> (*this)) {}
MetronomeDisplay::~MetronomeDisplay() = default;

int MetronomeDisplay::lastFilledCell (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    if (const auto bpm = position.getBpm(); bpm.hasValue() && *bpm == 0.0)
        return -1;

    const int numerator = position.getTimeSignature().hasValue() ? position.getTimeSignature()->numerator : 4;
    if (numerator < 1)
        return -1;

    const float ppq = (float) position.getPpqPosition().orFallback (0.0);
    if (! std::isfinite (ppq))
        return -1;
    // The remainder places the beat in its bar: at position 7.5 with three beats, 7 % 3 gives 1,
    // so cells 0 and 1 fill.
    const int beat = (int) ppq % numerator;
    return beat < 0 ? -1 : beat;
}

std::pair<int, int> MetronomeDisplay::cellsNow() const
{
    const auto position = sharedData->playHead.getPositionInfo();
    return { lastFilledCell (position), position.getTimeSignature().hasValue() ? position.getTimeSignature()->numerator : 4 };
}

void MetronomeDisplay::timerCallback()
{
    // Kept here, not in paint: a display that is never painted would otherwise ask forever.
    showing.repaintIfShowing (keyChanged (shownCells, cellsNow()));
    showing.pauseWhileHidden (*this);
}

void MetronomeDisplay::paint (juce::Graphics& g)
{
    const auto [last, numerator] = cellsNow();
    // Getting past this also guarantees a beat count of at least 1 for the division below, as both
    // numbers come from one snapshot.
    if (last < 0)
        return;

    auto colour = findColour (10005);
    const float w = (float) getWidth() / (float) numerator;
    const bool lightPalette = juce::LookAndFeel::getDefaultLookAndFeel().findColour (10021).getBrightness() >= 0.5f;

    for (int i = 0; i <= last; ++i)
    {
        colour = colour.withRotatedHue (0.02f).withMultipliedBrightness (0.95f);
        const juce::Rectangle<float> cell ((float) i * w, 0.0f, w - 1.0f, (float) getHeight());
        g.setColour (colour);
        g.fillRect (cell);
        if (lightPalette)
        {
            g.setColour (colour.withMultipliedBrightness (0.5f));
            g.drawRect (cell, 1.0f);
        }
    }
}
