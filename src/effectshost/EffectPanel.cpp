/*
 * Shows one effect slot as a panel with a selector, buttons, knobs and an XY pad. A change message
 * from the slot leads to refreshUI(), which updates the knobs and buttons and calls resized();
 * that picks one of three layouts from the panel's shape. Knobs are made on demand by the layouts
 * and kept for reuse, hidden when a layout has no room for them. Plugins dragged onto the panel
 * are looked up in the known plugin list and loaded into the slot.
 */
#include "effectshost/EffectPanel.h"
#include "browser/PresetBrowserLayout.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginWindow.h"
#include "framework/InternalPlugin.h"
#include "ui/frame/Screen.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"
#include <cmath>

namespace
{
// Component property set by the drag handlers and read by paint(); while it has not been set it
// reads as false.
const juce::Identifier dragActiveKey { "dragActive" };
}

EffectPanel::EffectPanel (PluginReferencer::Ptr s)
    : selector (s.get()), pad (s.get()), slot (s)
{
    if (slot != nullptr && slot->getEffect() != nullptr)
        enableButton = std::make_unique<TW_Button> (&slot->getEffect()->enabled);
    else
        enableButton = std::make_unique<TW_Button> (nullptr);

    setName ("Effects");
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setRepaintsOnMouseActivity (true);

    addAndMakeVisible (selector);
    addAndMakeVisible (*enableButton);
    addAndMakeVisible (pad);
    addAndMakeVisible (viewButton);
    addAndMakeVisible (browseButton);

    auto* sheet = StyleSheet::getDefault();
    viewButton.setButtonText ("viewPlugin");
    viewButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    viewButton.setAlwaysOnTop (true);
    viewButton.setWantsKeyboardFocus (false);
    viewButton.setTooltip ("View plugin controls and UI");
    browseButton.setTooltip ("browse presets");
    browseButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    if (sheet != nullptr)
    {
        viewButton.setImages (&sheet->windowIcon, nullptr, nullptr, nullptr, &sheet->windowIcon);
        browseButton.setImages (&sheet->bookIcon, nullptr, nullptr, nullptr, &sheet->bookIcon);
    }
    for (auto* b : { &viewButton, &browseButton })
        b->setColour (StyleSheet::outlineColourId, juce::Colours::transparentBlack);

    // The slot is looked up at each click, not captured, so the button follows setSlot() and does
    // nothing while no plugin is loaded.
    viewButton.onClick = [this] {
        if (slot != nullptr && slot->getEffect() != nullptr)
            if (auto* instance = slot->getEffect()->getPlugin())
                PluginWindow::getWindowFor (instance, false);
    };
    browseButton.onClick = [this] {
        auto* effect = slot != nullptr ? slot->getEffect() : nullptr;
        // Only native effects have this preset browser; for others the click has no effect.
        if (effect == nullptr || ! effect->isNativeEffect())
            return;
        if (auto* native = dynamic_cast<InternalPlugin*> (effect->getPlugin()))
            new Screen (new SettingsWindow (native->getName() + " Presets", new PresetBrowserLayout (native), 1.0f));
    };

    // Hovering any child lights the panel.
    for (auto* child : getChildren())
        child->addMouseListener (this, true);

    if (slot != nullptr)
        slot->addChangeListener (this);
    // Calls resized(), so it waits until the children exist. With a slot, 50 x 200 gives the strip
    // layout, which already makes knobs here.
    setSize (50, 200);
}

EffectPanel::~EffectPanel()
{
    if (slot != nullptr)
        slot->removeChangeListener (this);
    // The knobs are bound to parameters taken from the slot, so they are deleted while this panel
    // still holds its reference to it.
    knobs.clear();
}

void EffectPanel::setSlot (PluginReferencer::Ptr newSlot)
{
    if (newSlot == slot)
        return;
    // The listener has to leave the old slot before the pointer is replaced, or that slot would
    // keep calling this panel.
    if (slot != nullptr)
        slot->removeChangeListener (this);
    slot = newSlot;
    if (slot != nullptr)
        slot->addChangeListener (this);
}

void EffectPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (slot != nullptr && source == slot.get())
        refreshUI();
}

// The panel listens to its children's mouse events too, so a press on a knob or button also
// repaints it.
void EffectPanel::mouseDown (const juce::MouseEvent&) { repaint(); }

EffectPanel::Layout EffectPanel::layoutFor (int w, int h) noexcept
{
    // Tested first, which also rules out a height of 0 in the division below. Of the taller
    // panels, 50 x 200 (0.25) and 400 x 200 (2.0) become strips and 150 x 150 (1.0) a pad.
    if (h < 100)
        return Layout::compact;
    const double r = (double) w / (double) h;
    return r < 0.5 || r > 1.5 ? Layout::strip : Layout::pad;
}

// Returns knob i, first making every missing knob up to it. Each new one takes the slot's
// parameter numbered by the knob count before it is added, so knob i always belongs to parameter
// i. New knobs also get the mouse listener that the constructor gave the earlier children.
TW_Slider& EffectPanel::knob (int i)
{
    while (knobs.size() <= i)
    {
        auto* k = knobs.add (new TW_Slider (slot != nullptr ? slot->getMidiParam (knobs.size()) : nullptr));
        addAndMakeVisible (k);
        k->addMouseListener (this, true);
    }
    return *knobs[i];
}

void EffectPanel::resized()
{
    if (slot == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    switch (layoutFor (w, h))
    {
        case Layout::compact:
            selector.setBounds (2, 0, w - 4, 15);
            for (juce::Component* c : { (juce::Component*) enableButton.get(), (juce::Component*) &viewButton,
                                        (juce::Component*) &browseButton, (juce::Component*) &pad })
                c->setVisible (false);
            // This layout shows the first knob only, and only if another layout has already made
            // it; none is created here.
            for (int i = 0; i < knobs.size(); ++i)
                knobs[i]->setVisible (i == 0);
            if (! knobs.isEmpty())
                knobs[0]->setBounds (0, 15, w, w);
            break;
        case Layout::strip:
            layOutStrip (w, h);
            break;
        case Layout::pad:
            layOutPad (w, h);
            break;
    }
}

void EffectPanel::layOutStrip (int w, int h)
{
    selector.setBounds (2, 4, w - 4, 15);
    const double bw = (w - 8) / 3.0;
    const int bh = (w - 4) / 4;
    const int y = selector.getBottom() + 2;
    enableButton->setBounds (4, y, (int) bw, bh);
    browseButton.setBounds ((int) (4 + bw), y, (int) bw, bh);
    viewButton.setBounds ((int) (4 + 2 * bw), y, (int) bw, bh);
    for (juce::Component* c : { (juce::Component*) enableButton.get(), (juce::Component*) &viewButton, (juce::Component*) &browseButton })
        c->setVisible (true);
    pad.setVisible (false);

    const int top = y + bh + 4;
    // Height reckoned per knob, gap of 4 included: three quarters of the width, at most 45, or 24
    // in all for narrow panels. At 50 x 200 that is 41.5; top is 36, so 160 / 41.5 makes room for
    // 3 knobs if maxKnobs allows.
    const double slotHeight = 0.75 * w < 20.0 ? 24.0 : juce::jmin (45.0, 0.75 * w) + 4.0;
    const int n = juce::jlimit (0, maxKnobs, (int) ((h - top - 4) / slotHeight));

    if (n > 0)
    {
        // The knobs then share the real space: (200 - 36 - 12) / 3 is about 50.7 pixels each.
        const double kh = (double) (h - top - 4 * n) / n;
        for (int i = 0; i < n; ++i)
        {
            // A knob made here refreshes the panel, which lays it out again from the start.
            if (i >= knobs.size())
            {
                // refreshUI() calls resized() and so this method again, now with one knob more.
                // The nesting ends once n knobs exist, and the innermost call does the whole
                // layout, so the outer ones simply return.
                knob (i);
                refreshUI();
                return;
            }
            knobs[i]->setBounds (8, (int) (i * (kh + 4) + top), w - 16, (int) kh);
            knobs[i]->setVisible (true);
        }
    }
    for (int i = n; i < knobs.size(); ++i)
        knobs[i]->setVisible (false);
}

void EffectPanel::layOutPad (int w, int h)
{
    enableButton->setVisible (true);
    enableButton->setBounds (0, 0, 17, 17);
    selector.setBounds (21, 0, w / 2, 17);
    viewButton.setVisible (true);
    viewButton.setBounds (w - 17, 0, 17, 17);
    browseButton.setVisible (true);
    browseButton.setBounds (w - 34, 0, 17, 17);

    // All knobs are hidden first, then the two that serve the pad are shown again, so any left
    // over from a strip layout disappear.
    for (auto* k : knobs)
        k->setVisible (false);
    pad.setVisible (true);
    pad.setBounds (19, 22, w - 23, h - 41);

    // Knob 0 lies under the pad with the same left edge and width; knob 1 stands beside it with
    // the same top and height. At 150 x 150 the pad is 127 x 109.
    auto& x = knob (0);
    x.setBounds (19, h - 15, w - 23, 15);
    x.setVisible (true);
    auto& y = knob (1);
    y.setBounds (0, 22, 15, h - 41);
    y.setVisible (true);
}

void EffectPanel::refreshUI()
{
    auto* effect = slot != nullptr ? slot->getEffect() : nullptr;
    const bool loaded = effect != nullptr && effect->hasPlugin();

    for (auto* k : knobs)
    {
        k->linkTarget = effect;
        // Without a plugin the knobs read "-"; the name check saves relabelling those that already
        // do.
        if (! loaded && k->getName() != "-")
        {
            k->setName ("-");
            k->refreshLabel();
        }
        k->refreshUI();
    }

    enableButton->setEnabled (loaded);
    viewButton.setEnabled (loaded);
    browseButton.setEnabled (loaded);
    // Must stay after the loop over the knobs: the strip layout can add knobs, which must not
    // happen while the array is being walked.
    resized();
    repaint();
}

void EffectPanel::paint (juce::Graphics& g)
{
    refreshColors();
    const int w = getWidth(), h = getHeight();
    const float r = h > 0 ? (float) w / (float) h : 0.0f;

    // Compact and pad shaped panels skip the background.
    if (h >= 101 && (r < 0.5f || r > 1.5f))
    {
        auto base = findColour (StyleSheet::widgetColourId);
        if (! isEnabled())
            base = base.withMultipliedSaturation (0.5f);
        // The hue shift grows with the panel's size: 50 x 200 gives 250 / 15000, about 0.017 of
        // the colour circle.
        const float s = (float) (w + h) / 15000.0f;
        auto c2 = base.withMultipliedSaturation (0.5f).withMultipliedBrightness (1.5f);
        const auto c1 = base.withRotatedHue (s);
        auto c3 = c2.withRotatedHue (s);
        // Brightens only the starting colours of the fill and the outline; c1 and c3 were derived
        // before and keep their tone.
        if (isMouseOverOrDragging (true))
        {
            base = base.withMultipliedBrightness (1.3f);
            c2 = c2.withMultipliedBrightness (1.3f);
        }
        if (isOnDesktop())
        {
            base = base.withMultipliedBrightness (1.5f);
            c2 = c2.withMultipliedBrightness (1.5f);
            c3 = c3.withMultipliedBrightness (1.5f);
        }

        // The gradient leans towards the top centre of the monitor the panel is on.
        const auto monitor = monitorAreaOf (*this);
        const auto centre = getScreenBounds().getCentre().toFloat();
        // The angle is measured from straight up: 0 with the panel right below the monitor's top
        // centre, positive when it sits to the left. The cosine is negated because y grows
        // downwards.
        const float theta = std::atan2 ((float) monitor.getCentreX() - centre.x, centre.y - (float) monitor.getY());
        const juce::Point<float> p0 (0.0f, 0.0f), p1 ((float) h * std::sin (theta), -(float) h * std::cos (theta));

        g.setGradientFill (juce::ColourGradient (base, p0, c1, p1, false));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
        g.setGradientFill (juce::ColourGradient (c2, p0, c3, p1, false));
        g.drawRoundedRectangle (juce::Rectangle<float> (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f), 4.0f, 1.0f);
    }

    if ((bool) getProperties()[dragActiveKey])
    {
        g.setColour (findColour (StyleSheet::accentColourId));
        g.drawRoundedRectangle (juce::Rectangle<float> (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f), 6.0f, 2.0f);
    }
}

std::unique_ptr<juce::PluginDescription> EffectPanel::describedBy (const SourceDetails& details)
{
    // Gives null when the dragged text matches no known plugin, which is how
    // isInterestedInDragSource() turns down other drags.
    return sharedData->knownPluginList.getTypeForIdentifierString (details.description.toString());
}

bool EffectPanel::isInterestedInDragSource (const SourceDetails& details)
{
    return describedBy (details) != nullptr;
}

void EffectPanel::setDragActive (bool active)
{
    getProperties().set (dragActiveKey, active);
    repaint();
}

void EffectPanel::itemDragEnter (const SourceDetails&) { setDragActive (true); }
void EffectPanel::itemDragExit (const SourceDetails&) { setDragActive (false); }

void EffectPanel::itemDropped (const SourceDetails& details)
{
    if (auto description = describedBy (details); description != nullptr && slot != nullptr)
        slot->loadPlugin (*description, false);
    // Clears the frame even when nothing was loaded, or the panel would stay highlighted after the
    // drop.
    setDragActive (false);
}
