/*
 * Shows a row of preset slots that can be filled, loaded and cleared with a click. The names are
 * copied from the processor's favourites at construction and written back at destruction, both
 * under its lock; in between, a change lives only in the button. The width decides how many slots
 * are visible, and hidden ones keep their names. Each button also listens to the processor, so the
 * highlight of the current preset follows changes made elsewhere.
 */
#include "ui/frame/PresetQuickLaunch.h"
#include "ui/style/PanelPainting.h"
#include "framework/InternalPlugin.h"
#include "library/PresetSearcher.h"

namespace
{
constexpr int numSlots = 10;
constexpr int clearZone = 25;
}   // namespace

// The processor must not be null and must still exist when the destructor writes the names back.
PresetQuickLaunch::PresetQuickLaunch (InternalPlugin* p) : processor (p)
{
    // The settings load-save thread reads and writes the same list.
    const juce::ScopedLock sl (processor->favoritesLock);
    for (int i = 0; i < numSlots; ++i)
    {
        auto* slot = buttons.add (new PresetButton (processor));
        addAndMakeVisible (slot);
        const auto& favorites = processor->favorites;
        if (i < favorites.size())
            slot->presetName = favorites[i];
    }
}

PresetQuickLaunch::~PresetQuickLaunch()
{
    {
        // Held only while the names are copied, so the buttons' destructors call into the
        // processor without it.
        const juce::ScopedLock sl (processor->favoritesLock);
        auto& favorites = processor->favorites;
        for (int i = 0; i < numSlots; ++i)
        {
            // With three stored favourites, slots 0 to 2 overwrite them and 3 to 9 are appended.
            // Empty slots are stored as empty names, which keeps the positions, and entries past
            // the tenth stay as they are.
            if (favorites.size() > i)
                favorites.set (i, buttons[i]->presetName);
            else
                favorites.add (buttons[i]->presetName);
        }
    }
    for (int i = buttons.size(); --i >= 0;)
        buttons.remove (i);
}

int PresetQuickLaunch::visibleSlotsFor (int width) noexcept
{
    // A width of 650 shows 6 slots and 1000 or more shows all 10; below 400 the count stays at 4
    // and the slots shrink.
    return width < 400 ? 4 : juce::jmin (numSlots, width / 100);
}

void PresetQuickLaunch::resized()
{
    const int n = visibleSlotsFor (getWidth());
    // Kept as a fraction so that rounding does not add up: at 500 pixels each of 5 slots gets
    // 98.4, and the last starts at 397 rather than 396.
    const float s = (float) (getWidth() - 8) / (float) n;
    for (int i = 0; i < buttons.size(); ++i)
    {
        auto* slot = buttons[i];
        slot->setVisible (i < n);
        if (i < n)
            slot->setBounds ((int) (4.0f + (float) i * s), 4, (int) s, getHeight() - 8);
    }
}

void PresetQuickLaunch::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (findColour (10001));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (findColour (10020));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

//==============================================================================
PresetQuickLaunch::PresetButton::PresetButton (InternalPlugin* p) : processor (p)
{
    processor->addListener (this);
    setRepaintsOnMouseActivity (true);
}

PresetQuickLaunch::PresetButton::~PresetButton()
{
    processor->removeListener (this);
}

void PresetQuickLaunch::PresetButton::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    // The processor may report a change from any thread, so the repaint is posted, and the safe
    // pointer cancels it if the button has gone by then.
    juce::Component::SafePointer<PresetButton> self (this);
    juce::MessageManager::callAsync ([self] {
        if (self != nullptr)
            self->repaint();
    });
}

void PresetQuickLaunch::PresetButton::clickAt (int x)
{
    // An empty slot takes the current preset's name wherever it is clicked. A filled one 100
    // pixels wide loads up to x = 75 and clears beyond that. If the current name is empty, the
    // slot stays empty.
    if (presetName.isEmpty())
    {
        presetName = processor->getCurrentPresetName();
        if (auto* searcher = processor->presetSearcher.get())
            searcher->requestRefresh();
    }
    else if (x <= getWidth() - clearZone)
    {
        processor->loadPreset (presetName, false);
    }
    else
    {
        presetName.clear();
    }
    repaint();
}

void PresetQuickLaunch::PresetButton::mouseDown (const juce::MouseEvent& e)
{
    clickAt (e.getPosition().x);
}

void PresetQuickLaunch::PresetButton::paint (juce::Graphics& g)
{
    refreshColors();
    auto body = findColour (10020);
    if (isMouseOverOrDragging (true))
        body = body.withMultipliedBrightness (1.5f);
    // The factors combine: a filled slot under the mouse is 1.8 times as bright, up to full
    // brightness.
    if (presetName.isNotEmpty())
        body = body.withMultipliedBrightness (1.2f);
    g.setColour (body);
    g.fillRoundedRectangle (juce::Rectangle<float> (2.0f, 2.0f, (float) getWidth() - 4.0f, (float) getHeight() - 4.0f),
                            (float) (getHeight() / 4));

    // An empty slot matches too while the processor's preset name is empty, and its caption is
    // then highlighted.
    const bool current = processor->getCurrentPresetName() == presetName;
    g.setColour (findColour (current ? 10005 : 10006));
    g.drawText (presetName.isEmpty() ? juce::String (" - set - ") : presetName, 10, 4, getWidth() - 39, getHeight() - 8,
                juce::Justification::centredLeft, true);

    g.setFont (juce::Font (15.0f));
    g.setColour (juce::Colours::lightgrey);
    // Paint gets no mouse event, so it asks the desktop for the position. The limit matches the
    // one in clickAt, so the cross turns red where a click would clear; change both together.
    if (presetName.isNotEmpty() && isMouseOver (true)
        && juce::Desktop::getMousePosition().x > getScreenBounds().getRight() - clearZone)
        g.setColour (juce::Colours::darkred);
    g.drawText (presetName.isEmpty() ? "+" : "x", getWidth() - 23, (int) ((float) (getHeight() / 2) - 7.5f), 15, 15,
                juce::Justification::centred, false);
    paintShine (g, this);
}
