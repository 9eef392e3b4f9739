/*
 * Builds and lays out the tile of one effect slot, whose face follows what the slot hosts.
 * refreshUI sets the state of the buttons and calls resized, and resized picks the face: a load
 * button, knobs for an external plug-in, or the embedded editor of an internal one. Knobs and
 * editor are made during layout, when first needed. Making the editor resizes the row, so resized
 * can run inside itself. A row stands in activeEffectRows while it has an editor, and that editor
 * must be dropped before its effect is deleted.
 */
#include "effectshost/EffectRowUI.h"
#include "browser/PresetBrowserLayout.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginMenu.h"
#include "effectshost/PluginWindow.h"
#include "framework/InternalPlugin.h"
#include "library/PresetSavePanel.h"
#include "ui/frame/Screen.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/TW_Button.h"

juce::Array<EffectRowUI*> activeEffectRows;

namespace
{
void setIcons (juce::DrawableButton& button, const juce::Drawable& normal, const juce::Drawable& on)
{
    // The three nulls are the over, down and disabled images, for which the button falls back on
    // the normal one; the last image shows while the toggle state is on. The button copies the
    // drawables, so the style sheet keeps its own.
    button.setImages (&normal, nullptr, nullptr, nullptr, &on);
}

void setIconsFromSheet (EffectRowUI& row)
{
    auto* sheet = StyleSheet::getDefault();
    if (sheet == nullptr)
        return;
    setIcons (row.loadButton, sheet->folderPlusIcon, sheet->crossIcon);
    setIcons (row.viewButton, sheet->windowIcon, sheet->windowIcon);
    setIcons (row.saveButton, sheet->downloadIcon, sheet->downloadIcon);
    setIcons (row.browseButton, sheet->bookIcon, sheet->bookIcon);
}
}   // namespace

// The slot must not be null: the initialisers already read its effect.
EffectRowUI::EffectRowUI (PluginReferencer* slotToShow)
    : PluginRow (slotToShow),
      meter (slotToShow->getEffect(), "name"),
      presets (slotToShow)
{
    setIconsFromSheet (*this);

    meter.setWantsKeyboardFocus (false);
    addAndMakeVisible (meter);
    addAndMakeVisible (presets);

    loadButton.setButtonText ("load");
    loadButton.setTooltip ("Load\nLoad a sample, or manage the library");
    loadButton.setConnectedEdges (15);
    // The toggle state means "loaded" and picks between the folder and the cross icon. A click
    // must not flip it by itself, or a menu closed without a choice would leave a cross on an
    // empty slot.
    loadButton.setClickingTogglesState (false);
    loadButton.setWantsKeyboardFocus (false);

    viewButton.setButtonText ("viewUI");
    viewButton.setTooltip ("View Plugin\nView the UI");
    viewButton.setConnectedEdges (15);
    viewButton.setAlwaysOnTop (true);
    viewButton.setWantsKeyboardFocus (false);

    saveButton.setTooltip ("save preset");
    saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    browseButton.setTooltip ("browse presets");
    browseButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);

    for (auto* b : { &loadButton, &viewButton, &saveButton, &browseButton })
    {
        addAndMakeVisible (*b);
        b->addListener (this);
    }

    if (auto* effect = slot->getEffect())
    {
        // The switch is bound to this effect's own parameter, so it can only be made when the slot
        // has an effect. It is transparent while off and about 75 percent opaque while on (0xBF is
        // 191 of 255).
        enableButton = std::make_unique<TW_Button> (&effect->enabled);
        enableButton->setName ("enable");
        enableButton->setColour (juce::TextButton::buttonColourId, juce::Colours::goldenrod.withAlpha ((juce::uint8) 0));
        enableButton->setColour (juce::TextButton::buttonOnColourId, juce::Colours::goldenrod.withAlpha ((juce::uint8) 0xBF));
        enableButton->setAlwaysOnTop (true);
        addAndMakeVisible (*enableButton);
        setComponentID ("Effect" + juce::String (effect->getIndex()));
    }

    // 20 pixels is below the 51 from which resized shows buttons and knobs, so the tile starts
    // collapsed. An internal effect already in the slot can widen it within this very call,
    // because layOutEditor sizes the row.
    setSize (20, 150);
    expandedSize.width = defaultWidth;
    baseHueShift = -0.02f;
    saturationMultiplier = 1.0f;
    setOpaque (false);
    setVisible (true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    resized();
    slot->addChangeListener (this);
    refreshUI();
}

EffectRowUI::~EffectRowUI()
{
    slot->removeChangeListener (this);
    // The global array holds plain pointers, so the row has to leave it before it is gone.
    activeEffectRows.removeAllInstancesOf (this);
    knobs.clear();
    embeddedEditor.reset();
}

juce::String EffectRowUI::getTooltip()
{
    // The cast gives null both without an editor and for an editor that offers no tooltips; the
    // row's own text serves both cases.
    if (auto* client = dynamic_cast<juce::TooltipClient*> (embeddedEditor.get()))
        return client->getTooltip();
    return "Effect Control\nAdd an effect here";
}

bool EffectRowUI::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // hasKeyboardFocus (false) does not count focus held by a child, so Backspace typed into a
    // field of the embedded editor cannot unload the plug-in.
    if (originatingComponent != this || ! hasKeyboardFocus (false) || ! isBareDeleteKey (key))
        return false;

    slot->removePlugin();
    loadButton.setToggleState (false, juce::dontSendNotification);
    refreshUI();
    return true;
}

void EffectRowUI::mouseDown (const juce::MouseEvent&)
{
    // A tile can outlive its chain, so the host is tested before it is given the focus.
    if (referencer != nullptr)
        if (auto* chain = referencer->getHost())
            chain->focus();
}

// Does no harm on a row without an editor. It shortens activeEffectRows, so a loop over that array
// that calls this must allow for entries vanishing under it.
void EffectRowUI::dropEmbeddedEditor()
{
    if (embeddedEditor != nullptr)
    {
        removeChildComponent (embeddedEditor.get());
        embeddedEditor.reset();
    }
    activeEffectRows.removeAllInstancesOf (this);
    loadButton.setToggleState (false, juce::dontSendNotification);
}

void EffectRowUI::refreshUI()
{
    // The meter got its strip's volume slider when it was made; a slot never changes its
    // effect, so it is not rebuilt here, where it could be under the user's pointer.
    const bool loaded = getPlugin() != nullptr;
    // The editor is dropped here only once the slot is empty. When one plug-in directly replaces
    // another, dropEmbeddedEditor has to be called before the old instance goes, because
    // layOutEditor keeps whatever editor it finds.
    if (! loaded)
    {
        dropEmbeddedEditor();
        setName ("Effect");
    }
    for (juce::Component* c : { (juce::Component*) &presets, (juce::Component*) &saveButton, (juce::Component*) &browseButton })
        c->setVisible (loaded);

    loadButton.setToggleState (loaded, juce::dontSendNotification);
    resized();
    repaint();
}

void EffectRowUI::hideKnobs()
{
    for (auto* k : knobs)
        k->setVisible (false);
}

// Cells are h / 2 - 25 wide and fill at most two rows. For a 250 x 150 tile and 10 parameters,
// halfH is 75 and a cell 50, so 220 / 50 gives 4 columns, perRow is min (6, 4) = 4 and 8 knobs
// show. Knob 5 then sits in column 1 of row 1, at x 75 and y 95.
void EffectRowUI::layOutKnobs (int w, int h)
{
    auto* effect = slot->getEffect();
    auto* instance = getPlugin();
    const int halfH = h / 2;
    const int n = instance != nullptr ? instance->getParameters().size() : 0;
    // The last test also keeps the division below from meeting a zero or negative cell width,
    // which a tile under 52 pixels high would give.
    if (effect == nullptr || n == 0 || halfH - 25 <= 0)
    {
        hideKnobs();
        return;
    }

    const int columns = (w - 30) / (halfH - 25);
    const int perRow = juce::jmin (n / 2 + 1, columns);
    // A tile too narrow for one column gives perRow 0 and so count 0; the loop, which divides by
    // perRow, then never runs.
    const int count = perRow > 0 ? juce::jmin (n, 2 * perRow) : 0;
    for (int i = 0; i < count; ++i)
    {
        const int c = i % perRow, r = i / perRow;
        // Knobs are added in index order and kept when hidden, so knob i stays tied to parameter i
        // and is used again by later layouts.
        if (i >= knobs.size())
            addAndMakeVisible (knobs.add (new TW_Slider (effect->getMidiParam (i))));
        auto* knob = knobs[i];
        knob->setBounds (25 + c * (halfH - 25) + 5 * (c / 4), 35 + r * (halfH - 15), halfH - 30, halfH - 40);
        knob->setVisible (true);
        if (auto* p = knob->getParam(); p != nullptr && knob->getName() != p->getName (100))
        {
            knob->setName (p->getName (100));
            knob->refreshLabel();
        }
    }
    // Knobs left from a wider layout or a plug-in with more parameters are hidden, not deleted.
    for (int i = count; i < knobs.size(); ++i)
        knobs[i]->setVisible (false);
}

// Works in two passes. The first makes the editor and sizes the row to it; the resized call this
// causes comes back here, finds the editor and places it.
void EffectRowUI::layOutEditor (int w, int h)
{
    if (embeddedEditor == nullptr)
    {
        auto* native = dynamic_cast<InternalPlugin*> (getPlugin());
        if (native == nullptr)
            return;
        embeddedEditor.reset (native->createNativeUI());
        if (embeddedEditor == nullptr)
            return;

        activeEffectRows.add (this);
        embeddedEditor->setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
        embeddedEditor->setWantsKeyboardFocus (true);
        // JUCE keeps colours set on a component as properties with this prefix; copying them gives
        // the editor the row's own colours.
        for (int i = 0; i < getProperties().size(); ++i)
            if (const auto key = getProperties().getName (i); key.toString().startsWith ("jcclr_"))
                embeddedEditor->getProperties().set (key, getProperties().getValueAt (i));

        const int ew = embeddedEditor->getWidth(), eh = embeddedEditor->getHeight();
        constrainer.setMinimumSize ((int) (0.7 * ew), (int) (0.7 * eh));
        constrainer.setMaximumSize (2 * ew, 2 * ew);
        // An editor 300 wide gives a row of 320; one 600 wide would give 620 and is held to 450.
        const int rowWidth = juce::jmin (ew + 20, maxEditorRowWidth);
        expandedSize.width = rowWidth;
        // The new size lays the row out again, which places the editor.
        setBounds (getX(), getY(), rowWidth, eh + 20);
        return;
    }

    if (embeddedEditor->getParentComponent() != this)
        addAndMakeVisible (*embeddedEditor);
    embeddedEditor->setTopLeftPosition (20, 22);
    // A collapsed row, 20 wide, leaves the editor at its last size instead of squeezing it to
    // nothing.
    if (w >= 21)
        embeddedEditor->setSize (w - 40, h - 30);
}

void EffectRowUI::resized()
{
    const int w = getWidth(), h = getHeight();
    const bool wide = w >= 51;
    auto* instance = getPlugin();
    auto* effect = slot->getEffect();

    if (instance == nullptr)
    {
        loadButton.setVisible (wide);
        viewButton.setVisible (false);
        hideKnobs();
    }
    else
    {
        setName (instance->getName());
        if (effect != nullptr)
            setComponentID ("Effect" + juce::String (effect->getIndex()));

        // At a width of 250 the chooser spans 75 to 175, save 175 to 192 and browse 192 to 209,
        // clear of the view button at 218.
        if (wide && w >= 141)
        {
            presets.setBounds (w / 2 - 50, 3, 100, 17);
            saveButton.setBounds (presets.getRight(), 3, 17, 17);
            browseButton.setBounds (saveButton.getRight(), 3, 17, 17);
        }

        juce::PluginDescription description;
        instance->fillInPluginDescription (description);
        // The category decides between the effect's own editor and generic knobs. The editor is
        // laid out even in a narrow row, since it is what gives the row its width.
        if (description.category == "Native")
        {
            hideKnobs();
            layOutEditor (w, h);
            if (getWidth() != w || getHeight() != h)
                return;   // the row was resized to its editor and has been laid out again
        }
        else if (wide)
            layOutKnobs (w, h);
        else
            hideKnobs();
    }

    if (! wide)
    {
        viewButton.setVisible (false);
        loadButton.setVisible (false);
    }
    else if (instance != nullptr)
    {
        loadButton.setToggleState (true, juce::dontSendNotification);
        loadButton.setVisible (true);
        // While something is loaded the load button shrinks into the corner, where it shows the
        // cross and unloads.
        loadButton.setBounds (w - 17, 2, 15, 15);
        viewButton.setVisible (true);
        viewButton.setBounds (w - 32, 2, 15, 15);
    }
    else
    {
        loadButton.setBounds (w / 2 - 15, h / 2 - 17, 30, 30);
        viewButton.setVisible (false);
    }

    PluginRow::resized();
    // The offsets keep the meter inside even a collapsed tile: at 20 x 150 it starts at x 5, y
    // 100.
    meter.setBounds (w - 15, h - 50, 10, 40);
}

void EffectRowUI::buttonClicked (juce::Button* button)
{
    auto* effect = slot->getEffect();
    auto* instance = getPlugin();

    // One button does two jobs: it unloads a loaded slot and opens the plug-in menu for an empty
    // one.
    if (button == &loadButton)
    {
        if (instance != nullptr)
        {
            slot->removePlugin();
            loadButton.setToggleState (false, juce::dontSendNotification);
            refreshUI();
        }
        else
            PluginMenu::show (slot.get(), &loadButton);
        return;
    }

    if (button == &viewButton)
    {
        if (instance != nullptr)
            PluginWindow::getWindowFor (instance, false);
        return;
    }

    // Saving and browsing need an internal effect. For an external plug-in native stays null, and
    // the click only lays the row out again.
    auto* native = effect != nullptr && effect->isNativeEffect() ? dynamic_cast<InternalPlugin*> (instance) : nullptr;
    if (button == &saveButton && native != nullptr)
        new Screen (new SettingsWindow ("Save Preset", new PresetSavePanel (native), 1.25f));
    else if (button == &browseButton && native != nullptr)
        new Screen (new SettingsWindow (native->getName() + " Presets", new PresetBrowserLayout (native), 1.25f));
    resized();
}
