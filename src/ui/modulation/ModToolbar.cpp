/*
 * Keeps a row of modulator buttons in step with the plug-in and lets presses on them switch,
 * replace, remove or open modulators. Three steps feed one another: rebuildEditors() matches the
 * selectors to the modulator array, refreshUI() brings depth sliders and highlights in line with
 * the selectors, and resized() then decides which of them the scrolled strip shows. refreshUI()
 * turns back to rebuildEditors() when the counts differ. scrollOffset and selectedIndex are what
 * the strip remembers between rebuilds.
 */
#include "ui/modulation/ModToolbar.h"
#include "framework/InternalPlugin.h"
#include "ui/frame/AP_Layout.h"
#include "ui/modulation/ModulationViewKit.h"
#include "ui/style/CustomMenuItem.h"
#include "ui/style/StyleSheet.h"

namespace
{
void styleScrollButton (juce::TextButton& b)
{
    b.getProperties().set ("square", true);
    b.getProperties().set ("alwaysOn", true);
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkgrey);
    b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

void styleIcon (juce::DrawablePath& icon, const juce::Path& shape, juce::Colour stroke, float thickness, juce::Colour fill)
{
    icon.setPath (shape);
    icon.setStrokeFill (stroke);
    icon.setStrokeThickness (thickness);
    icon.setFill (fill);
}
}   // namespace

// recorder is declared before plugin and so initialised first, which is why it is given p and not
// the member.
ModToolbar::ModToolbar (InternalPlugin* p) : DisplayTimer (static_cast<juce::Component&> (*this)), recorder (p), plugin (p)
{
    recorder.setAlwaysOnTop (true);
    addAndMakeVisible (recorder);
    addAndMakeVisible (focusedSlider);

    for (auto* b : { &rightButton, &leftButton, &addButton })
    {
        styleScrollButton (*b);
        addAndMakeVisible (*b);
    }
    leftButton.setConnectedEdges (3);
    addButton.setConnectedEdges (3);

    rightButton.onClick = [this] {
        {
            const juce::ScopedLock sl (selectorLock);
            modkit::scrollStrip (scrollOffset, 1, getSlotCount(), selectors.size());
        }
        refreshUI();
    };
    leftButton.onClick = [this] {
        modkit::scrollStrip (scrollOffset, -1, getSlotCount(), selectors.size());
        refreshUI();
    };
    addButton.onClick = [this] {
        const int added = modkit::addPlainMod (plugin);
        // A negative result leaves the selection as it was; otherwise the new modulator's index
        // becomes the selection.
        if (added < 0)
            return;
        selectedIndex = added;
        refreshUI();
    };

    // Listening with nested children included brings the selectors' presses to mouseDown() here,
    // where eventComponent tells which one was pressed.
    addMouseListener (this, true);

    // The call may arrive after the toolbar is gone, so it goes through a weak reference that then
    // yields null.
    juce::WeakReference<ModToolbar> weak (this);
    juce::MessageManager::callAsync ([weak] {
        if (auto* toolbar = weak.get())
            toolbar->rebuildEditors();
    });

    // At this size side is 210, and 430 - 420 - 8 leaves 2 px, so there is no slot yet; selectors
    // are laid out once the strip gets a wider or lower shape.
    setSize (430, 210);
    if (plugin != nullptr)
    {
        plugin->addChangeListener (this);
        plugin->modsChanged.addChangeListener (this);
    }
    startTimer (100);
    refreshUI();
}

ModToolbar::~ModToolbar()
{
    // The timer and both broadcasters are cut off first, so that no callback reaches a toolbar
    // whose selectors are being deleted.
    stopTimer();
    if (plugin != nullptr)
    {
        plugin->removeChangeListener (this);
        plugin->modsChanged.removeChangeListener (this);
    }
    removeMouseListener (this);
    depthSliders.clear();
    selectors.clear();
}

void ModToolbar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (plugin != nullptr && (source == plugin || source == &plugin->modsChanged))
        rebuildEditors();
}

MidiParam* ModToolbar::getFocusedParam() const
{
    // lastTouchedParam is shared data and can belong to another plug-in, so it counts only when
    // found among this one's parameters.
    auto* p = sharedData->lastTouchedParam.get();
    return plugin != nullptr && modkit::indexOfParam (*plugin, p) >= 0 ? p : nullptr;
}

void ModToolbar::timerCallback()
{
    if (plugin == nullptr)
        return;
    // A null answer changes nothing, so the knob keeps its last parameter while another plug-in is
    // being touched.
    if (auto* p = getFocusedParam(); p != nullptr && focusedSlider.getParam() != p)
    {
        focusedSlider.setMidiParam (p);
        const auto name = p->getName (10);
        if (focusedSlider.getName() != name)
        {
            focusedSlider.setName (name);
            focusedSlider.refreshLabel();
        }
        refreshUI();
    }
    if (plugin->isLoading() || plugin->isSaving())
        return;
    // Catches a change in the array's size that no message turned into a rebuild, such as one
    // ignored while loading.
    if (plugin->mods.size() != selectors.size())
        rebuildEditors();
}

void ModToolbar::rebuildEditors()
{
    if (plugin == nullptr || plugin->isLoading() || plugin->isSaving())
        return;

    {
        const juce::ScopedLock sl (selectorLock);
        // The callbacks edit the owned array, so each selector is also put on, or taken off, this
        // component there; a removal detaches the child before removeLast() deletes it.
        modkit::matchSelectorsToMods (
            *plugin, selectors,
            [this] (int i, AutoMod::Ptr m) { addAndMakeVisible (selectors.insert (i, new ModSelector (m))); },
            [this] (int from, int to) { selectors.move (from, to); },
            [this] {
                removeChildComponent (selectors.getLast());
                selectors.removeLast();
            });

        modkit::showSelectors (*this, selectors, [this] (int k) {
            selectedIndex = k;
            refreshUI();
        });
    }
    refreshUI();
}

void ModToolbar::refreshUI()
{
    if (plugin == nullptr || plugin->isLoading() || plugin->isSaving())
        return;
    const int count = plugin->mods.size();
    // rebuildEditors() ends by calling this method again, so it must have made the counts equal by
    // then.
    if (count != selectors.size())
    {
        rebuildEditors();
        return;
    }

    // juce::CriticalSection is re-entrant, so resized() below can take the lock again on this
    // thread.
    const juce::ScopedLock sl (selectorLock);
    // Selectors are all shown first; resized() at the end hides those scrolled out of the strip,
    // so it has to come after this.
    for (auto* s : selectors)
        s->setVisible (true);
    addButton.setVisible (true);

    // Slider k belongs to slot k, not to a modulator or parameter: its callback reads the focused
    // parameter at the moment of the move. Sliders are not removed here, so after a modulator goes
    // the surplus ones are hidden below.
    while (depthSliders.size() < selectors.size())
    {
        const int k = depthSliders.size();
        auto* d = depthSliders.add (new juce::Slider (juce::Slider::LinearBar, juce::Slider::NoTextBox));
        d->setRange (-100.0, 100.0, 0.0);
        d->setAlwaysOnTop (true);
        d->setColour (juce::Slider::backgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x54));
        d->onValueChange = [this, k, d] { modkit::setDepth (focusedSlider.getParam(), k, (float) d->getValue() / 100.0f); };
        addAndMakeVisible (d);
    }

    auto* focused = focusedSlider.getParam();
    for (int k = 0; k < depthSliders.size(); ++k)
    {
        auto* d = depthSliders.getUnchecked (k);
        // The selectors hold the array's modulators, so no slot is read under the array's lock.
        auto* m = k < selectors.size() ? selectors.getUnchecked (k)->mod.get() : nullptr;
        const bool shown = focused != nullptr && m != nullptr && modkit::isActive (*m);
        d->setVisible (shown);
        if (! shown)
            continue;
        d->setColour (juce::Slider::trackColourId,
                      m->colour.withAlpha ((juce::uint8) 0xa8).withMultipliedLightness (1.2f));
        // A depth of -0.5 shows as -50; without notification the update does not run onValueChange
        // and write the depth back.
        d->setValue (modkit::depthOf (focused, k) * 100.0, juce::dontSendNotification);
    }

    for (int k = 0; k < selectors.size(); ++k)
    {
        auto* s = selectors.getUnchecked (k);
        s->setToggleState (k == selectedIndex, juce::dontSendNotification);
        s->setColour (juce::TextButton::buttonColourId, s->mod->colour);
        s->repaint();
    }

    resized();
    repaint();
}

// 700 by 80 px gives 700 - 160 - 8 = 532 and so 5 slots. A strip lower than 80 px still reserves
// 80 px at each side.
int ModToolbar::getSlotCount() const
{
    const int side = juce::jmax (getHeight(), 80);
    const int avail = getWidth() - 2 * side - 8;
    return juce::jmax (0, avail / 100);
}

void ModToolbar::resized()
{
    const int W = getWidth(), H = getHeight();
    const int side = juce::jmax (H, 80);
    recorder.setBounds (0, H / 2, side, H / 2);
    focusedSlider.setBounds (W - side, H / 2, side, H / 2);

    const int avail = W - 2 * side - 8;
    const int n = avail > 0 ? avail / 100 : 0;
    if (n <= 0)
        return;

    const juce::ScopedLock sl (selectorLock);
    const int count = selectors.size();
    // Removals can leave the offset past the end; it is held to an existing selector, or to 0 when
    // there are none.
    scrollOffset = juce::jlimit (0, juce::jmax (0, count - 1), scrollOffset);

    // slot begins as an equal share and gives up room for the buttons shown: 532 px over 5 slots
    // is 106.4 each, and 22 px for the add button makes it 102. At H = 80 and no scrolling, three
    // modulators then start at 84, 186 and 288.
    float slot = (float) avail / (float) n;
    const int x0 = recorder.getRight() + 4;
    int x = x0;

    if (count > n)
    {
        leftButton.setVisible (scrollOffset != 0);
        if (leftButton.isVisible())
        {
            leftButton.setBounds (x0, 0, 15, H);
            x = x0 + 17;
            slot -= 17.0f / (float) n;
        }
        rightButton.setVisible (scrollOffset + n < count);
        if (rightButton.isVisible())
        {
            rightButton.setBounds (x0 + avail - 17, 0, 15, H);
            slot -= 15.0f / (float) n;
            addButton.setVisible (false);
        }
        else
        {
            addButton.setVisible (true);
            slot -= 22.0f / (float) n;
        }
    }
    else
    {
        leftButton.setVisible (false);
        rightButton.setVisible (false);
        addButton.setVisible (true);
        slot -= 22.0f / (float) n;
    }

    if (count == 0)
    {
        addButton.setBounds (2, 0, 20, H);
        return;
    }

    int lastRight = x;
    for (int k = 0; k < count; ++k)
    {
        auto* s = selectors.getUnchecked (k);
        const bool shown = k >= scrollOffset && k < scrollOffset + n;
        s->setVisible (shown);
        if (shown)
        {
            s->setBounds ((int) ((float) x + (float) (k - scrollOffset) * slot), 0, (int) (slot - 1.0f), H);
            lastRight = s->getRight();
        }
        // The depth slider lies 8 px inside its button, at most 12 px high and 3 px above the
        // bottom: 65 to 77 at H = 80. It is only hidden here, never shown, because refreshUI() may
        // have hidden it for an inactive modulator or for want of a focused parameter.
        if (k < depthSliders.size())
        {
            auto* d = depthSliders.getUnchecked (k);
            const int dh = juce::jmin (s->getHeight(), 12);
            d->setBounds (s->getX() + 8, s->getBottom() - dh - 3, juce::jmax (s->getWidth() - 16, 0), dh);
            if (! shown)
                d->setVisible (false);
        }
    }
    addButton.setBounds (lastRight + 2, 0, 20, H);
}

void ModToolbar::paint (juce::Graphics& g)
{
    refreshColors();
    const int H = getHeight();
    const auto surface = findColour (StyleSheet::widgetColourId);
    g.setGradientFill (juce::ColourGradient (surface.withAlpha (0.0f), 0.0f, 0.0f, surface, 0.0f, (float) H, false));
    g.fillAll();

    g.setFont (juce::Font (11.0f, juce::Font::italic));
    g.setColour (findColour (10006).withAlpha ((juce::uint8) 0xa8));
    g.drawText ("Focused", focusedSlider.getX(), 0, focusedSlider.getWidth(), H / 2, juce::Justification::centred);
    g.drawText ("Recorder", recorder.getX(), 0, recorder.getWidth(), H / 2, juce::Justification::centred);
}

void ModToolbar::applyKindChoice (AutoMod::Ptr mod, int result)
{
    if (mod == nullptr || result == -1 || result == mod->modType.load())
        return;
    if (result < AutoMod::plainMod || result > AutoMod::metaMod)
        return;
    // The kind is stored before the flag is raised, so code acting on the flag finds the new kind.
    // Nothing is replaced here; that is left to rebuildEditors().
    mod->modType = result;
    mod->typeChanged = true;
}

void ModToolbar::showKindMenu (ModSelector& selector)
{
    struct Item
    {
        int id;
        const char* label;
        const char* title;
    };
    static constexpr Item items[] = { { AutoMod::lfoMod, "LFO", "LFO Mod" },
                                      { AutoMod::adsrMod, "ADSR", "ADSR Mod" },
                                      { AutoMod::sequencerMod, "Step Seq", "Step Mod" },
                                      { AutoMod::metaMod, "Meta", "Meta Mod" },
                                      { AutoMod::envelopeFollowerMod, "Env Follower", "Envelope Mod" } };
    juce::PopupMenu menu;
    for (const auto& item : items)
    {
        juce::DrawablePath icon;
        if (item.id == AutoMod::metaMod)
        {
            if (auto* style = StyleSheet::getDefault())
                icon.setPath (style->powerIcon.getPath());
        }
        else
        {
            icon.setPath (modkit::iconForKind (item.id));
        }
        icon.setStrokeFill (juce::Colours::white);
        icon.setStrokeThickness (1.5f);
        icon.setFill (juce::Colours::transparentBlack);
        menu.addCustomItem (item.id, std::make_unique<CustomMenuItem> (&icon, item.label, 0), nullptr, item.title);
    }
    // The menu answers later, when the selector may be gone. The captured pointer keeps the
    // modulator alive, and applyKindChoice() is static, so the toolbar is not needed either.
    AutoMod::Ptr mod = selector.mod;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&selector),
                        [mod] (int result) { applyKindChoice (mod, result); });
}

void ModToolbar::mouseDown (const juce::MouseEvent& e)
{
    if (plugin == nullptr)
        return;
    int i = -1;
    ModSelector* selector = nullptr;
    {
        const juce::ScopedLock sl (selectorLock);
        for (int k = 0; k < selectors.size(); ++k)
            if (selectors.getUnchecked (k) == e.eventComponent)
            {
                i = k;
                selector = selectors.getUnchecked (k);
            }
    }
    if (selector == nullptr)
        return;

    // This reference keeps the modulator valid for the rest of the press, even if the plug-in
    // drops it below.
    auto m = selector->mod;
    const auto pos = e.getEventRelativeTo (selector).getPosition();
    const int x = pos.x, y = pos.y, w = selector->getWidth(), h = selector->getHeight();
    const bool empty = m->modType.load() == AutoMod::plainMod;

    if (empty && std::abs (x - w / 2) <= 20 && std::abs (y - h / 2) <= 20)
        showKindMenu (*selector);

    selector->setToggleState (true, juce::dontSendNotification);

    // A plain modulator ends up active whatever its state; one with a kind flips.
    if (x <= 20 && y <= 20)
        m->active = ! (m->active.load() && ! empty);

    // This corner has three meanings: on an active modulator it opens the automation panel, on an
    // inactive one with a kind it goes back to plain, and on an inactive plain one it removes the
    // slot. An inactive LFO therefore turns plain first and is not removed by the same press.
    if (x >= w - 20 && y <= 20)
    {
        if (modkit::isActive (*m))
        {
            if (auto* frame = findParentComponentOfClass<AP_Layout>())
                frame->showAutomation (focusedSlider.getParam(), i);
        }
        else if (! empty)
        {
            plugin->setMod (i, AutoMod::plainMod);
        }
        else
        {
            plugin->removeMod (i);
        }
    }
    refreshUI();
}

//==============================================================================
ModToolbar::ModSelector::ModSelector (AutoMod::Ptr m) : juce::TextButton ("test"), SyncRepaintProxy (this), mod (std::move (m))
{
    if (auto* style = StyleSheet::getDefault())
    {
        styleIcon (powerIcon, style->powerIcon.getPath(), juce::Colours::grey, 1.3f, juce::Colours::transparentBlack);
        styleIcon (plusIcon, style->plusIcon.getPath(), juce::Colours::grey, 2.0f, juce::Colours::transparentBlack);
        styleIcon (gearIcon, style->gearIcon.getPath(), juce::Colours::white, 2.0f, juce::Colours::transparentBlack);
    }
}

void ModToolbar::ModSelector::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (h < 15 || w < 40 || mod == nullptr)
        return;

    const bool active = modkit::isActive (*mod);
    const bool empty = mod->modType.load() == AutoMod::plainMod;
    const bool on = getToggleState();
    auto c = on ? mod->colour.withBrightness (0.4f).withSaturation (0.6f) : mod->colour.withBrightness (0.2f).withSaturation (0.3f);
    if (! active)
        c = c.withMultipliedSaturation (0.6f).withMultipliedBrightness (0.6f);
    g.setColour (c);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 4.0f);
    const auto hl = c.withLightness (0.6f);
    const bool over = isMouseOver (true);

    // The icons sit inside the 20 px corners that mouseDown() tests; the power icon spans 4 to 16
    // px. Gear and X share the right corner, the gear while active and the X otherwise, because a
    // press there then does different things.
    if (! empty && over)
    {
        powerIcon.setStrokeFill (active ? hl : juce::Colours::black.withAlpha ((juce::uint8) 0xa8));
        powerIcon.drawWithin (g, { 4.0f, 4.0f, 12.0f, 12.0f }, juce::RectanglePlacement::stretchToFit, 0.6f);
        if (active)
            gearIcon.drawWithin (g, { (float) w - 16.0f, 4.0f, 12.0f, 12.0f }, juce::RectanglePlacement::stretchToFit, 0.6f);
    }
    if (empty)
        plusIcon.drawWithin (g, { (float) w / 2.0f - 10.0f, (float) h / 2.0f - 10.0f, 20.0f, 20.0f },
                             juce::RectanglePlacement::centred, 0.8f);
    if (over && ! active)
    {
        g.setFont (14.0f);
        g.setColour (empty ? juce::Colours::darkgrey : juce::Colours::lightgrey);
        g.drawText ("X", w - 16, 4, 12, 12, juce::Justification::centred);
    }

    g.setFont (14.0f);
    g.setColour (active ? hl : hl.withAlpha ((juce::uint8) 0x80));
    g.drawText (modkit::kindLabel (mod->modType.load()), 0, 4, w, 12, juce::Justification::centred);

    // At h = 80 the plot area runs from y = 34 to 66, clear of the label, which ends at 16.
    if (active)
        modkit::strokePlot (g, modkit::outputPlot (mod->getLatestData(), 0),
                            { 4.0f, (float) (h / 2 - 6), (float) w - 8.0f, (float) (h / 2 - 8) }, mod->colour);
}
