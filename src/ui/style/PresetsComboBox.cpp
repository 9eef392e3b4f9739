/*
 * Keeps a text and a popup menu in step with one audio processor, given directly or looked up
 * through an effect slot at each use. A rebuild that finds a processor fills both afresh, from
 * presets for an InternalPlugin and from programs otherwise. Menu ids are the preset or program
 * index plus 1, and the menu's callback takes the 1 off again. Change notices rebuild without a
 * preset rescan, while refreshUI also asks for one.
 */
#include "ui/style/PresetsComboBox.h"
#include "ui/style/TW_IconComboBox.h"
#include "effectshost/PluginEffect.h"
#include "framework/InternalPlugin.h"
#include "library/PresetSearcher.h"
#include "ui/style/StyleSheet.h"

PresetsComboBox::PresetsComboBox (juce::AudioProcessor* p)
    : processor (p)
{
    if (processor != nullptr)
    {
        processor->addListener (this);
        // An InternalPlugin is followed in two ways, as a processor listener and as a change
        // broadcaster; other processors have only the first. The destructor undoes both.
        if (auto* plugin = dynamic_cast<InternalPlugin*> (processor))
            plugin->addChangeListener (this);
    }
    refreshUI();
}

PresetsComboBox::PresetsComboBox (PluginReferencer* s)
    : slot (s)
{
    if (slot != nullptr)
        slot->addChangeListener (this);
    refreshUI();
}

PresetsComboBox::~PresetsComboBox()
{
    if (processor != nullptr)
    {
        if (auto* plugin = dynamic_cast<InternalPlugin*> (processor))
            plugin->removeChangeListener (this);
        processor->removeListener (this);
    }
    if (slot != nullptr)
        slot->removeChangeListener (this);
}

juce::AudioProcessor* PresetsComboBox::getTargetProcessor() const
{
    if (processor != nullptr)
        return processor;
    // Asked anew on each call, because the slot may hold another effect, or none, by the next one.
    if (slot != nullptr)
        if (auto* slotEffect = slot->getEffect())
            return slotEffect->getPlugin();
    return nullptr;
}

void PresetsComboBox::refreshUI() { rebuild (true); }

void PresetsComboBox::rebuild (bool rescanPresets)
{
    auto* target = getTargetProcessor();
    if (target == nullptr)
    {
        // Without a processor only the enabled state changes; the menu and text keep their last
        // contents.
        setEnabled (false);
        return;
    }

    menu.clear();
    setEnabled (true);

    auto* plugin = dynamic_cast<InternalPlugin*> (target);
    if (plugin == nullptr)
    {
        text = target->getProgramName (target->getCurrentProgram());
        const int current = target->getCurrentProgram();
        for (int i = 0; i < target->getNumPrograms(); ++i)
        {
            const auto name = target->getProgramName (i);
            // Ids start at 1 because the menu reports 0 when it is dismissed. The hue turns by
            // 1/500 per program, so program 50 is shifted by 0.1.
            menu.addColouredItem (i + 1, name.isNotEmpty() ? name : "program", juce::Colours::lightblue.withRotatedHue ((float) i / 500.0f),
                                  true, i == current);
        }
        repaint();
        return;
    }

    text = plugin->getCurrentPresetName();
    const auto state = plugin->getStateTree();
    const auto& loaded = plugin->presetTree;
    // Cheapest test first: two handles to the same tree are unchanged without a deep comparison,
    // and so are two invalid ones. If just one is invalid the preset counts as changed; otherwise
    // the contents decide.
    if (state != loaded && (! state.isValid() || ! loaded.isValid() || ! state.isEquivalentTo (loaded)))
        text = "*" + text + "*";
    if (sharedData->debugMode)
        text << " - " << plugin->getCurrentMetadata()["product_version"].toString();

    if (rescanPresets && plugin->presetSearcher != nullptr)
        plugin->presetSearcher->requestRefresh();

    // The searcher hands its list over on the message thread, so this copy is whole.
    const auto names = plugin->presetNames;
    const int current = names.indexOf (text);

    auto packs = plugin->getPresetPacks();
    // The empty name appended here gathers the presets under "No Pack", which therefore comes last
    // in the menu.
    packs.add ({});
    if (packs.size() >= 2)
    {
        for (int k = 0; k < packs.size(); ++k)
        {
            const auto presets = plugin->getPresetsInPack (packs[k]);
            if (presets.isEmpty())
                continue;

            juce::PopupMenu sub;
            for (const auto& preset : presets)
            {
                // The id must be the position in the plug-in's whole list, not in the pack, since
                // setPreset receives it. A preset at index 7 gets id 8 even if it is the first of
                // its pack. The match ignores case, and a name missing from the list is left out
                // because it has no index to load.
                const int n = names.indexOf (preset, true);
                if (n < 0)
                    continue;
                sub.addColouredItem (n + 1, preset, juce::Colours::lightblue.withRotatedHue ((float) k / 500.0f), true, n == current);
            }

            // Each submenu takes ownership of its icon, hence a new copy per pack. Under another
            // look-and-feel the pointer stays null.
            std::unique_ptr<juce::Drawable> icon;
            if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
                icon = sheet->copyIcon.createCopy();
            // The result id 0 makes the pack's own row open its submenu without being a choice
            // itself.
            menu.addSubMenu (packs[k].isNotEmpty() ? packs[k] : "No Pack", sub, true, std::move (icon), false, 0);
        }
    }

    repaint();
}

void PresetsComboBox::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&)
{
    // The safe pointer is checked when the message runs, as the box may be deleted while it waits
    // in the queue.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PresetsComboBox> (this)] {
        if (auto* box = safe.getComponent())
            box->rebuild (false);
    });
}

void PresetsComboBox::changeListenerCallback (juce::ChangeBroadcaster*) { rebuild (false); }

void PresetsComboBox::mouseDown (const juce::MouseEvent&)
{
    // The menu returns at once and reports later; forComponent hands the callback a null box if
    // this one has been deleted in the meantime.
    menu.showMenuAsync (TW_IconComboBox::dropDownOptions (*this),
                        juce::ModalCallbackFunction::forComponent (myPopupCallback, this));
}

void PresetsComboBox::myPopupCallback (int result, PresetsComboBox* box)
{
    if (box == nullptr || result <= 0)
        return;

    // The processor is looked up again here, so the choice goes to what the box targets when the
    // menu closes. Id 4 loads preset 3, or program 3 of a processor that is not an InternalPlugin.
    if (auto* target = box->getTargetProcessor())
    {
        if (auto* plugin = dynamic_cast<InternalPlugin*> (target))
            plugin->setPreset (result - 1);
        else
            target->setCurrentProgram (result - 1);
    }
    box->repaint();
}

juce::Colour PresetsComboBox::getTextColour()
{
    auto colour = findColour (StyleSheet::textColourId);
    // The leading asterisk that rebuild puts round a changed preset's name is the only mark tested
    // here, so both must use the same sign.
    return text.startsWith ("*") ? colour.withRotatedHue (0.1f) : colour;
}

void PresetsComboBox::paint (juce::Graphics& g)
{
    refreshColors();
    const int w = getWidth(), h = getHeight();

    g.fillAll (findColour (StyleSheet::shadowColourId).withAlpha ((juce::uint8) 0x40));

    const auto outline = findColour (StyleSheet::outlineColourId);
    g.setGradientFill (juce::ColourGradient (outline.withAlpha ((juce::uint8) 0), 0.0f, 0.0f, outline.withAlpha ((juce::uint8) 0xE6), 0.0f,
                                             (float) h, false));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    const juce::Rectangle<int> textArea (4, 3, w - 8, h - 6);
    if (getTargetProcessor() != nullptr)
    {
        if (text.isEmpty())
        {
            g.setFont (juce::Font (12.0f, juce::Font::italic));
            // The placeholder is stored in the member, so later paints take it for the text and
            // skip the italic font until a rebuild replaces it.
            text = " presets ";
        }
        g.setColour (getTextColour());
        g.drawText (text, textArea, juce::Justification::centred, true);
    }
    else
    {
        g.setColour (findColour (StyleSheet::textColourId));
        g.drawText (" presets ", textArea, juce::Justification::centred, true);
    }

    // The arrow lives in a square at the right end, as wide as the shorter side. At 100 x 20 the
    // square starts at x = 80 and the triangle points down from y = 9 to its tip at (90, 13).
    const float s = (float) juce::jmin (w, h);
    const float left = (float) w - s;
    juce::Path arrow;
    arrow.addTriangle (left + 0.5f * s, 0.65f * s, left + 0.7f * s, 0.45f * s, left + 0.3f * s, 0.45f * s);
    g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) (isEnabled() ? 0x26 : 0x0B)));
    g.fillPath (arrow);
}

void PresetsComboBox::resized()
{
    // Holds the height to half the width: 100 x 80 becomes 100 x 50. setSize calls resized again,
    // but then 50 is no longer above 50, so it ends there.
    if (getHeight() > getWidth() / 2)
        setSize (getWidth(), (int) ((float) getWidth() * 0.5f));
}
