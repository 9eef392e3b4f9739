/*
 * Shows a plug-in's modulators as a strip of tabs with one editor per tab, beside sliders for a
 * chosen parameter and its modulation depth. Changes to the modulators arrive through modsChanged
 * and lead to rebuildEditors, which matches tabs and editors to the plug-in and then calls
 * refreshUI to bring the selection, colours, sliders and layout up to date. The arrays tabs and
 * editors run in parallel, so an index means the same modulator in both, and tabLock is held while
 * they are changed or walked. Both functions do nothing while the plug-in loads or saves.
 */
#include "ui/modulation/AutoModLayout.h"
#include "framework/InternalPlugin.h"
#include "ui/frame/Screen.h"
#include "ui/modulation/ModulationViewKit.h"
#include "ui/style/IconPaths.h"
#include "ui/style/KeyChanged.h"
#include "ui/style/StyleSheet.h"

namespace
{
// Gives null for a missing plug-in or an index out of range, including the -1 of an empty
// selection, so callers need just one check.
MidiParam* paramAt (InternalPlugin* plugin, int index)
{
    if (plugin == nullptr || ! juce::isPositiveAndBelow (index, plugin->getNumParams()))
        return nullptr;
    return plugin->getControlParameter (index);
}
}   // namespace

AutoModLayout::AutoModLayout (InternalPlugin* p, int index)
    : SyncRepaintProxy (this), plugin (p), paramSlider (paramAt (p, index)), depthSlider (p != nullptr ? p->mods.getMod (0) : nullptr), paramIndex (index)
{
    for (auto* b : { &rightButton, &leftButton, &addButton })
    {
        b->getProperties().set ("square", true);
        addAndMakeVisible (b);
    }
    rightButton.getProperties().set ("alwaysOn", true);
    for (auto* b : { &rightButton, &leftButton })
    {
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkgrey);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }
    // The offset is clamped again in resized, which also decides which arrows are shown.
    rightButton.onClick = [this] {
        modkit::scrollStrip (scrollOffset, 1, getTabCount(), tabs.size());
        resized();
    };
    leftButton.onClick = [this] {
        modkit::scrollStrip (scrollOffset, -1, getTabCount(), tabs.size());
        resized();
    };
    addButton.onClick = [this] {
        const int added = modkit::addPlainMod (plugin);
        if (added < 0)
            return;
        // The new modulator may have no tab yet; refreshUI notices the differing counts and
        // rebuilds the strip first.
        selectedIndex = added;
        refreshUI();
    };

    paramSlider.setAlwaysOnTop (true);
    addAndMakeVisible (paramSlider);

    paramChooser.setTextWhenNothingSelected ("params");
    if (plugin != nullptr)
        for (int i = 0; i < plugin->getNumParams(); ++i)
            if (auto* param = plugin->getControlParameter (i))
                paramChooser.addItem (param->getName (10), i + 1);
    // The notification is delivered later, when onChange below has been assigned, so opening the
    // panel also makes its parameter the last touched one.
    paramChooser.setSelectedId (paramIndex + 1, juce::sendNotificationAsync);
    paramChooser.onChange = [this] {
        const int i = paramChooser.getSelectedItemIndex();
        auto* chosen = paramAt (plugin, i);
        // frameChanged follows the last touched parameter. Without this line its next call could
        // switch the panel back to the one touched before.
        sharedData->lastTouchedParam = chosen;
        paramIndex = i;
        paramChooser.setSelectedId (i + 1, juce::dontSendNotification);
        refreshUI();
    };
    paramChooser.setAlwaysOnTop (true);
    addAndMakeVisible (paramChooser);

    addAndMakeVisible (depthSlider);
    // The slider works in percent and the stored depth is a fraction: 50 is written as 0.5, and
    // refreshUI multiplies by 100 on the way back.
    depthSlider.onValueChange = [this] {
        modkit::setDepth (getParam(), selectedIndex, (float) depthSlider.getValue() / 100.0f);
        repaint();
    };

    // The callback runs from the message loop after the constructor has returned. The panel may be
    // gone by then, in which case the weak reference gives null.
    juce::WeakReference<AutoModLayout> weak (this);
    juce::MessageManager::callAsync ([weak] {
        if (auto* panel = weak.get())
            panel->rebuildEditors();
    });

    paramChooser.setSelectedId (paramIndex + 1, juce::dontSendNotification);
    refreshUI();

    setSize (430, 210);
    if (plugin != nullptr)
    {
        plugin->addChangeListener (this);
        plugin->modsChanged.addChangeListener (this);
    }
    // Listening to the children as well is what brings clicks on the tabs to mouseDown.
    addMouseListener (this, true);
    maxRepaintsPerSecond = 10.0f;
    refreshUI();
}

AutoModLayout::~AutoModLayout()
{
    if (plugin != nullptr)
    {
        plugin->removeChangeListener (this);
        plugin->modsChanged.removeChangeListener (this);
    }
    removeMouseListener (this);
    editors.clear();
    tabs.clear();
}

void AutoModLayout::show (InternalPlugin* plugin, int paramIndex, int modIndex)
{
    auto* panel = new AutoModLayout (plugin, paramIndex);
    // -1 keeps the initial selection. Other values need no range check here because refreshUI
    // wraps them.
    if (modIndex != -1)
    {
        panel->selectedIndex = modIndex;
        panel->refreshUI();
    }
    Screen::showPanel (panel, "Mods", 1.25f);
}

MidiParam* AutoModLayout::getParam() const { return paramAt (plugin, paramIndex); }

void AutoModLayout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The panel also listens to the plug-in itself, but just the modulator list calls for a
    // rebuild.
    if (plugin != nullptr && source == &plugin->modsChanged)
        rebuildEditors();
}

bool AutoModLayout::frameChanged()
{
    if (plugin == nullptr)
        return false;
    // Follows the parameter the user last touched if it belongs to this plug-in; a negative index
    // means it does not, and the panel stays as it is. The result is false throughout because
    // refreshUI already asks for the repaint.
    const int i = modkit::indexOfParam (*plugin, sharedData->lastTouchedParam.get());
    if (i >= 0 && i != paramIndex)
    {
        paramIndex = i;
        paramChooser.setSelectedId (i + 1, juce::dontSendNotification);
        refreshUI();
    }
    return false;
}

void AutoModLayout::rebuildEditors()
{
    if (plugin == nullptr || plugin->isLoading() || plugin->isSaving())
        return;

    {
        const juce::ScopedLock sl (tabLock);
        // Each callback applies the same step to both arrays to keep them parallel. An editor may
        // be null and is then stored as a null entry, so every walk over editors has to test for
        // it.
        modkit::matchSelectorsToMods (
            *plugin, tabs,
            [this] (int i, AutoMod::Ptr m) {
                addAndMakeVisible (tabs.insert (i, new ModSelector (m)));
                if (auto* editor = editors.insert (i, modkit::editorFor (m)))
                    addChildComponent (editor);
            },
            [this] (int from, int to) {
                tabs.move (from, to);
                editors.move (from, to);
            },
            [this] {
                // The tab is detached from the panel before removeLast takes it out of the array.
                removeChildComponent (tabs.getLast());
                tabs.removeLast();
                editors.removeLast();
            });

        modkit::showSelectors (*this, tabs, [this] (int k) {
            selectedIndex = k;
            refreshUI();
        });
    }
    refreshUI();
}

void AutoModLayout::refreshUI()
{
    if (plugin == nullptr || plugin->isLoading() || plugin->isSaving())
        return;
    const int count = plugin->mods.size();
    // Without modulators there is nothing to select, and the modulo below would divide by zero.
    if (count == 0)
        return;

    // Wraps the index in both directions: with 4 modulators, -1 becomes 3 and 5 becomes 1.
    selectedIndex = ((selectedIndex % count) + count) % count;
    // A tab can be looked up just when the counts agree; otherwise the strip is out of date and
    // the plug-in's own list is asked.
    auto m = count == tabs.size() ? tabs.getUnchecked (selectedIndex)->mod : plugin->mods.getMod (selectedIndex);
    if (m != nullptr)
    {
        // Shifts the panel's hue by the distance between the modulator's colour and the look and
        // feel's base colour, so the panel takes on the tint of the selected modulator.
        baseHueShift = m->colour.getHue() - getLookAndFeel().findColour (10021).getHue();
        saturationMultiplier = 1.01f;
        refreshColors();
    }

    if (count != tabs.size())
    {
        // rebuildEditors ends by calling refreshUI again, which then does the rest. This stops
        // after one round provided the rebuild leaves as many tabs as modulators; a mismatch that
        // remained would recurse without end.
        rebuildEditors();
        return;
    }

    if (auto* param = getParam())
    {
        paramSlider.setMidiParam (param);
        const auto name = param->getName (10);
        if (paramSlider.getName() != name)
        {
            paramSlider.setName (name);
            paramSlider.refreshLabel();
        }
        depthSlider.modulator = m;
        // Set silently, or onValueChange would write the depth back to the parameter while the
        // panel is just displaying it.
        depthSlider.setValue (modkit::depthOf (param, selectedIndex) * 100.0, juce::dontSendNotification);
    }
    else
    {
        // With no valid parameter the slider is bound to a placeholder, so it does not go on
        // controlling the previous one.
        paramSlider.setMidiParam (&placeholder);
        if (paramSlider.getName() != "none")
        {
            paramSlider.setName ("none");
            paramSlider.refreshLabel();
        }
    }

    {
        const juce::ScopedLock sl (tabLock);
        for (int k = 0; k < editors.size() && k < tabs.size(); ++k)
        {
            auto* editor = editors.getUnchecked (k);
            auto* tab = tabs.getUnchecked (k);
            const auto& mk = tab->mod;
            if (editor != nullptr)
            {
                // All editors lie on top of each other, so exactly the selected one may be
                // visible.
                editor->setVisible (k == selectedIndex);
                if (mk->modType.load() != AutoMod::plainMod)
                    editor->setEnabled (mk->active.load());
                editor->copyAllExplicitColoursTo (*tab);
                if (k == selectedIndex)
                    editor->copyAllExplicitColoursTo (depthSlider);
            }
            tab->setToggleState (k == selectedIndex, juce::dontSendNotification);
            tab->repaint();
        }
    }

    resized();
    repaint();
}

int AutoModLayout::getTabCount() const
{
    // Must agree with n in resized, as the arrows scroll by this count: a width of 430 gives (430
    // - 70) / 80 = 4 tabs.
    return juce::jmax (0, (getWidth() - 70) / 80);
}

void AutoModLayout::resized()
{
    const int W = getWidth(), H = getHeight();
    const int avail = W - 70;
    const int n = avail > 0 ? avail / 80 : 0;
    const float right = (float) avail - 4.0f;
    // The tabs share the strip evenly, and each button shown takes its width out of every tab's
    // share. At width 430, n is 4 and the step 89; with both arrows visible it falls to 89 - 3.75
    // - 3.75 = 81.5.
    float step = n > 0 ? right / (float) n : 0.0f;
    float left = 0.0f;

    const juce::ScopedLock sl (tabLock);
    const int count = tabs.size();
    // Tabs may have been removed since the last layout, leaving the offset past the end.
    scrollOffset = juce::jlimit (0, juce::jmax (0, count - 1), scrollOffset);

    if (n > 0 && count > n)
    {
        leftButton.setVisible (scrollOffset != 0);
        if (leftButton.isVisible())
        {
            leftButton.setBounds (0, 0, 15, 20);
            left = 15.0f;
            step -= 15.0f / (float) n;
        }
        rightButton.setVisible (scrollOffset + n < count);
        if (rightButton.isVisible())
        {
            rightButton.setBounds ((int) (right - 15.0f - 4.0f), 0, 15, 20);
            step -= 15.0f / (float) n;
            addButton.setVisible (false);
        }
        else
        {
            // The add button shows up just when the last tab is in view, since it sits directly
            // behind it; 22 is its width of 20 plus the gap of 2.
            addButton.setVisible (true);
            step -= 22.0f / (float) n;
        }
    }
    else if (n > 0)
    {
        addButton.setVisible (true);
        step -= 22.0f / (float) n;
        // With every tab shown there is nothing to scroll to.
        leftButton.setVisible (false);
        rightButton.setVisible (false);
    }

    int lastRight = -1;
    for (int k = 0; k < count; ++k)
    {
        auto* tab = tabs.getUnchecked (k);
        const bool shown = n > 0 && k >= scrollOffset && k < scrollOffset + n;
        tab->setVisible (shown);
        if (shown)
        {
            // The position counts from the first visible tab, not from the first in the array.
            tab->setBounds ((int) (left + (float) (k - scrollOffset) * step), 0, (int) (step - 1.0f), 21);
            lastRight = tab->getRight();
        }
    }
    for (auto* editor : editors)
        if (editor != nullptr)
            editor->setBounds (4, 28, (int) right - 8, (H - 20) - 16);

    // Without a visible tab the button goes to the left edge.
    addButton.setBounds (lastRight >= 0 ? lastRight + 2 : 2, 0, 20, 20);

    paramChooser.setBounds (avail, 4, 66, 20);
    const int top = paramChooser.getBottom() + 4;
    depthSlider.setBounds (avail, top, 20, juce::jmax (0, H - top - 4));
    paramSlider.setBounds (W - 20 - 4, top, 20, juce::jmax (0, H - top - 4));
}

void AutoModLayout::mouseDown (const juce::MouseEvent& e)
{
    if (plugin == nullptr)
        return;
    int i = -1;
    ModSelector* tab = nullptr;
    {
        const juce::ScopedLock sl (tabLock);
        // Compares with the component that was clicked, as events from all children arrive here; a
        // click elsewhere leaves tab null.
        for (int k = 0; k < tabs.size(); ++k)
            if (tabs.getUnchecked (k) == e.eventComponent)
            {
                i = k;
                tab = tabs.getUnchecked (k);
            }
    }
    // Mouse down comes before the button's own click, so the first click on a tab finds it
    // unselected and just selects it. The switch and the X respond from the next click on.
    if (tab == nullptr || ! tab->getToggleState())
        return;

    // The modulator is held by reference count and the geometry is read now, because the changes
    // below can lead to a rebuild that deletes the tab.
    auto m = tab->mod;
    const int x = e.getEventRelativeTo (tab).getPosition().x;
    const int w = tab->getWidth(), h = tab->getHeight();

    // The left square, as wide as the tab is high, is the power switch; paint draws its icon
    // there.
    if (x <= h)
        m->active = ! modkit::isActive (*m);

    // An active modulator cannot be removed: the X is drawn and obeyed just while it is off.
    if (modkit::isActive (*m))
    {
        refreshUI();
        return;
    }

    // Removal takes two steps. The X first turns a modulator of another type back into a plain
    // one, and on a plain one it removes the slot.
    if (x >= w - h)
    {
        if (m->modType.load() != AutoMod::plainMod)
            plugin->setMod (i, AutoMod::plainMod);
        else
            plugin->removeMod (i);
    }
    refreshUI();
}

void AutoModLayout::paint (juce::Graphics& g)
{
    refreshColors();
    const int W = getWidth(), H = getHeight();
    g.fillAll (findColour (StyleSheet::backgroundColourId));

    const juce::ScopedLock sl (tabLock);
    if (tabs.isEmpty())
        return;
    // With no editors this leaves -1, which the range check below turns into a null selection, and
    // the panel's own colour is used.
    if (selectedIndex >= editors.size())
        selectedIndex = editors.size() - 1;
    auto* selected = juce::isPositiveAndBelow (selectedIndex, editors.size()) ? editors.getUnchecked (selectedIndex) : nullptr;
    const auto c = (selected != nullptr ? selected : (juce::Component*) this)->findColour (StyleSheet::widgetColourId);
    const float t = (float) tabs.getFirst()->getBottom();
    const float mid = (float) (H / 2);

    juce::ColourGradient a (c, 0.0f, t, c.withMultipliedBrightness (0.2f).withAlpha ((juce::uint8) 0x80), 0.0f, mid, false);
    a.addColour (0.25, c.withMultipliedBrightness (0.33f));
    if (auto* first = editors.getFirst())
    {
        // resized gives all editors the same bounds, so the first one's serve for whichever is
        // visible. The backdrop extends 8 pixels beyond them on each side.
        const auto b = first->getBounds();
        g.setGradientFill (a);
        g.fillRect (b.getX() - 8, b.getY() - 8, juce::jmax (0, b.getWidth() + 16), juce::jmax (0, b.getHeight() + 16));
    }

    const juce::Rectangle<float> column ((float) W - 74.0f, 0.0f, 74.0f, (float) H);
    juce::ColourGradient b (c.withMultipliedLightness (1.5f), 0.0f, t, c.withMultipliedBrightness (0.33f), 0.0f, mid, false);
    b.addColour (0.25, c.withMultipliedBrightness (0.66f));
    g.setGradientFill (b);
    g.drawRoundedRectangle (column, 4.0f, 1.5f);

    juce::ColourGradient cg (c.withAlpha ((juce::uint8) 0x73), 0.0f, t, c.withAlpha ((juce::uint8) 0x26), 0.0f, mid, false);
    cg.addColour (0.25, c.withAlpha ((juce::uint8) 0x59));
    g.setGradientFill (cg);
    g.fillRoundedRectangle (column, 4.0f);
}

//==============================================================================
AutoModLayout::ModSelector::ModSelector (AutoMod::Ptr m) : juce::TextButton ("test"), SyncRepaintProxy (this), mod (std::move (m))
{
    if (auto* style = StyleSheet::getDefault())
        powerIcon.setPath (style->powerIcon.getPath());
    else
        powerIcon.setPath (IconPaths::power());
    powerIcon.setStrokeType (juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    // No visible fill, so the icon appears as an outline whose colour paint sets from the active
    // state.
    powerIcon.setFill (juce::Colours::transparentBlack);
}

bool AutoModLayout::ModSelector::frameChanged()
{
    const auto* m = mod.get();
    if (m == nullptr)
        return keyChanged (shown, { nullptr, 0, false, 0u });
    // The trace takes in the queued outputs only once at least three have arrived.
    const bool traceMoves = modkit::isActive (*m) && mod->outputQueue.getNumReady() >= 3;
    // Evaluated in its own statement so that it also runs while the trace moves; inside the return
    // expression, the short-circuit would skip the comparison.
    const bool state = keyChanged (shown, { m, m->modType.load(), modkit::isActive (*m), m->colour.getARGB() });
    return traceMoves || state;
}

void AutoModLayout::ModSelector::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (h < 15 || w < 20 || mod == nullptr)
        return;
    const bool on = getToggleState();
    const bool active = modkit::isActive (*mod);
    const int kind = mod->modType.load();
    const auto surface = findColour (StyleSheet::widgetColourId);
    const auto area = getLocalBounds().toFloat();

    if (on)
    {
        g.setGradientFill (juce::ColourGradient (surface.withMultipliedBrightness (0.5f), 0.0f, 0.0f, surface, 0.0f, (float) h, false));
        g.fillRoundedRectangle (area, 4.0f);
        const auto edge = findColour (10020);
        juce::ColourGradient outline (edge, 0.0f, 0.0f, edge.withAlpha (0.0f), 0.0f, (float) h, false);
        outline.addColour (0.6, edge.withAlpha (0.0f));
        g.setGradientFill (outline);
        g.drawRoundedRectangle (area, 4.0f, 1.2f);
    }
    else
    {
        g.setColour (surface.withMultipliedBrightness (0.5f));
        g.fillRoundedRectangle (area, 4.0f);
        // The strip covers the rounded lower corners, so an unselected tab has a square foot.
        const int foot = juce::jmin (4, h);
        g.fillRect (0, h - foot, w, foot);
    }

    powerIcon.setStrokeFill (active ? mod->colour.withAlpha ((juce::uint8) 0xa8) : juce::Colours::white.withAlpha ((juce::uint8) 0xa8));
    // The icon fills the middle half of the square that mouseDown treats as the switch: a height
    // of 21 gives a 10 pixel icon at 5, 5.
    powerIcon.drawWithin (g, { (float) (h / 4), (float) (h / 4), (float) (h / 2), (float) (h / 2) }, juce::RectanglePlacement::stretchToFit, 0.5f);

    g.setFont (12.0f);
    auto labelColour = findColour (10006).withAlpha ((juce::uint8) (on ? 0xa8 : 0x54));
    if (! active)
        labelColour = labelColour.withAlpha ((juce::uint8) 0x80);
    g.setColour (labelColour);
    g.drawText (modkit::kindLabel (kind), h, 0, juce::jmax (0, w - 20), h, juce::Justification::centredLeft, true);

    if (! active && on)
    {
        g.setFont ((float) (h - 6));
        // The shade tells what a click will do: dark grey on a plain modulator, which is removed,
        // and light grey on another type, which is first made plain.
        g.setColour (kind == AutoMod::plainMod ? juce::Colours::darkgrey : juce::Colours::lightgrey);
        g.drawText ("X", w - h, 0, h, h, juce::Justification::centred);
    }

    // The trace takes the right third of the tab, the area the X uses while the modulator is off.
    // At width 80 it starts at x = 53 and is 22 wide.
    if (active)
        modkit::strokePlot (g, modkit::outputPlot (mod->getLatestData(), AutoMod::historyLength / 2),
                            { (float) (2 * w / 3), 2.0f, (float) (w / 3 - 4), (float) (h - 4) }, mod->colour);
}
