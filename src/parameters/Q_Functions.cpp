/*
 * Builds the context menus of parameters and carries out the chosen entry. An entry's id is a base
 * plus the value it stands for, so the callback finds the kind of choice from the id's range and
 * the value by subtraction. The frequency graph nests two parameter menus and shifts their ids by
 * a different offset each; its callback removes the offset and hands over to
 * midiParamMenuCallback. Menus reflect the parameter's state at the moment they are built.
 */
#include "parameters/Q_Functions.h"
#include "effects/eq/ParaFreqGraph.h"
#include "framework/InternalPlugin.h"
#include "parameters/ParameterReferencer.h"
#include "ui/frame/AP_Layout.h"
#include "ui/style/CustomMenuItem.h"
#include "ui/style/StyleSheet.h"
#include "ui/modulation/ModMixer.h"

namespace
{
// One menu entry: the label, and the number that is both added to the id base and compared with
// the current setting for the tick.
struct Choice
{
    const char* name;
    int value;
};

// Apart from 1 for none, each value is a mask of allowed semitones: whole tone, 1365, has bits 0,
// 2, 4, 6, 8 and 10 set. The largest, 4095, gives id 44095, still below beatBase.
constexpr Choice scales[] = {
    { "none", 1 },
    { "semis", 4095 },
    { "major", 2741 },
    { "minor", 1453 },
    { "maj pent", 661 },
    { "min pent", 1193 },
    { "maj blue", 669 },
    { "min blue", 1257 },
    { "spanish", 1459 },
    { "gypsy", 2483 },
    { "mixolydian", 1717 },
    { "dorian", 1709 },
    { "phrygian", 1451 },
    { "locrian", 1387 },
    { "whole tone", 1365 },
    { "diminished", 2925 },
    { "half Dim", 1755 },
    { "Mel Minor Asc", 2733 },
};

constexpr Choice beats[] = { { "none", 0 }, { "dotted", 2 }, { "straight", 3 }, { "triplets", 4 }, { "common", 5 }, { "all ints", 6 } };

constexpr const char* keyNames[] = { "C ", "C#", "D ", "Eb", "E ", "F ", "F#", "G ", "Ab", "A ", "Bb", "B " };

/** One of the style sheet's icons, or null under another look and feel. */
juce::DrawablePath* styleIcon (juce::DrawablePath StyleSheet::*icon)
{
    // The cast fails when the default look and feel is not a StyleSheet, and callers must then
    // cope with a null icon. The pointer returned belongs to the style sheet.
    auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    return sheet != nullptr ? &(sheet->*icon) : nullptr;
}

// Submenu entries take ownership of their icon, so they get a copy and the style sheet keeps its
// own.
std::unique_ptr<juce::Drawable> iconCopy (juce::DrawablePath StyleSheet::*icon)
{
    auto* path = styleIcon (icon);
    return path != nullptr ? path->createCopy() : nullptr;
}

void addCustomItem (juce::PopupMenu& menu, int id, juce::DrawablePath StyleSheet::*icon, const juce::String& text, bool ticked, const juce::String& title)
{
    menu.addCustomItem (id, std::make_unique<CustomMenuItem> (styleIcon (icon), text, ticked ? 1 : 0), nullptr, title);
}

juce::PopupMenu baseKeyMenu (int rootKey)
{
    juce::PopupMenu keys;
    // The hue turns by 0.02 per semitone, from 0 for C to 0.22 for B, and the current root is
    // ticked.
    for (int k = 0; k < 12; ++k)
        keys.addColouredItem (ParameterMenuIds::keyBase + k, keyNames[k], juce::Colours::lightblue.withRotatedHue (0.02f * (float) k), true, k == rootKey);
    return keys;
}
}   // namespace

juce::PopupMenu Q_Functions::getMenu (int current, bool pitch)
{
    juce::PopupMenu menu;
    // Major gets id 42741 and straight 50003. In the beat list, none is ticked for zero and for
    // negative settings.
    if (pitch)
        for (const auto& scale : scales)
            menu.addItem (ParameterMenuIds::pitchBase + scale.value, scale.name, true, scale.value == current);
    else
        for (const auto& beat : beats)
            menu.addItem (ParameterMenuIds::beatBase + beat.value, beat.name, true, beat.value == 0 ? current <= 0 : beat.value == current);
    return menu;
}

juce::PopupMenu getMidiParamMenu (MidiParam* p, bool)
{
    juce::PopupMenu menu;
    // Without a parameter the menu is empty, which addParameterSubMenu and other callers can still
    // use.
    if (p == nullptr)
        return menu;
    auto& vo = *p->getValueObject();

    menu.addSubMenu ("Midi Learn", p->getMidiLearnMenu (MidiLearner::learnedMessageIdBase), true, iconCopy (&StyleSheet::keyboardIcon));

    // The enabled flags decide which submenus appear, independently of whether a quantisation is
    // chosen now. When both appear, their titles name the kind to tell them apart.
    const bool beat = vo.beatProps.enabled, pitch = vo.pitchProps.enabled;
    if (beat)
        menu.addSubMenu (pitch ? "Beat Quantization" : "Quantization", Q_Functions::getMenu (vo.QIndex.load(), false), true, iconCopy (&StyleSheet::gridIcon));
    if (pitch)
    {
        menu.addSubMenu (beat ? "Pitch Quantization" : "Quantization", Q_Functions::getMenu (vo.pitch_QIndex.load(), true), true, iconCopy (&StyleSheet::gridIcon));
        if (vo.pitchProps.offerBaseKey)
            menu.addSubMenu ("Base Key", baseKeyMenu (vo.pitchProps.rootKey));
    }

    addCustomItem (menu, ParameterMenuIds::mixMods, &StyleSheet::automationIcon, "Mix Mods", false, "Mods");

    // Both variants below use the same id, so the callback needs no special case for a crossfader.
    // The name must be exactly Crossfade, in whatever case; a longer name gets the ordinary entry.
    const bool inverted = p->isOrientationInverted();
    if (p->getName (10).substring (0, 10).equalsIgnoreCase ("Crossfade"))
        menu.addItem (ParameterMenuIds::invert, "Hamster Style (inverted)", true, inverted);
    else
        addCustomItem (menu, ParameterMenuIds::invert, &StyleSheet::swapIcon, "Invert", inverted, "Invert");
    return menu;
}

bool midiParamMenuCallback (int result, MidiParam* p, juce::Component* source)
{
    using namespace ParameterMenuIds;
    // Zero is a dismissed menu, so nothing happens and no quantisation change is reported.
    if (p == nullptr || result < 1)
        return false;
    auto& vo = *p->getValueObject();

    if (result == addMidiTrigger)
        p->mapNextMidi();
    else if (result == clearShortcuts)
        p->clearMap();
    else if (result >= beatBase && result < keyBase)
    {
        // Subtracting the base recovers the division: 50003 becomes 3, straight. The lower bound
        // of each range is tested along with the next base, so ranges cannot overlap.
        vo.setBeatQuant ((BeatQuantizations::Beat) (result - beatBase));
        return true;
    }
    else if (result >= pitchBase && result < beatBase)
    {
        vo.setPitchQuant ((MusicalScales::Scale) (result - pitchBase));
        return true;
    }
    else if (result >= keyBase && result < keyEnd)
        p->setQKey ((result - keyBase) % 12);
    else if (result == invert)
        p->inverted = ! p->inverted.load();
    else if (result == mixMods)
    {
        // Does nothing when the control is outside an editor frame or the parameter is not the
        // plug-in's. The mixer opens just below the mouse pointer.
        if (auto target = findModMixerTarget (source, p))
            ModMixer::open (target->plugin, target->index,
                            juce::Desktop::getMousePosition() + juce::Point<int> (0, 2));
    }
    return false;
}

namespace
{
/** A copy of the menu whose entries, submenus included, answer with `offset` added. */
juce::PopupMenu withIdsMovedBy (const juce::PopupMenu& menu, int offset)
{
    juce::PopupMenu moved;
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        auto item = it.getItem();
        // Id 0 marks entries that give no result, such as separators; moving it would make them
        // look like choices.
        if (item.itemID != 0)
            item.itemID += offset;
        // The item is a copy, so its submenu is replaced by a shifted one and the source menu
        // keeps its ids.
        if (item.subMenu != nullptr)
            item.subMenu = std::make_unique<juce::PopupMenu> (withIdsMovedBy (*item.subMenu, offset));
        moved.addItem (std::move (item));
    }
    return moved;
}

void addParameterSubMenu (juce::PopupMenu& menu, int id, MidiParam* p, int offset)
{
    // A missing parameter simply adds no submenu.
    if (p != nullptr)
        menu.addSubMenu (p->getName (10), withIdsMovedBy (getMidiParamMenu (p), offset), true, nullptr, false, id);
}
}   // namespace

juce::PopupMenu getFreqGraphMenu (ParaFreqGraph& graph)
{
    juce::PopupMenu menu;
    // The submenu entries' own ids, 1 and 2, lie below graphFirstParam, so FreqGraphMenuCallback
    // ignores them.
    addParameterSubMenu (menu, 1, graph.getXParam(), ParameterMenuIds::graphFirstParam);
    addParameterSubMenu (menu, 2, graph.getYParam(), ParameterMenuIds::graphSecondParam);
    return menu;
}

void FreqGraphMenuCallback (int result, ParaFreqGraph* graph)
{
    using namespace ParameterMenuIds;
    if (graph == nullptr || result < graphFirstParam)
        return;
    // Removing the offset restores the plain id: 1050003 reaches the first parameter as 50003, and
    // 2050003 the second. The graph is passed on as the source so that the mixer can find the
    // editor frame around it.
    if (result < graphSecondParam)
        midiParamMenuCallback (result - graphFirstParam, graph->getXParam(), graph);
    else
        midiParamMenuCallback (result - graphSecondParam, graph->getYParam(), graph);
}

std::optional<ModMixerTarget> findModMixerTarget (juce::Component* source, MidiParam* p)
{
    auto* frame = source != nullptr ? source->findParentComponentOfClass<AP_Layout>() : nullptr;
    if (frame == nullptr || frame->getPlugin() == nullptr || p == nullptr)
        return std::nullopt;
    auto* plugin = frame->getPlugin();
    // Matches by address, so a different parameter sharing the same value object is not taken for
    // this one.
    for (int i = 0; i < plugin->getNumParams(); ++i)
        if (plugin->getMidiParam (i) == p)
            return ModMixerTarget { plugin, i };
    return std::nullopt;
}
