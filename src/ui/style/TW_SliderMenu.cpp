/*
 * Builds the popup menus of a TW_Slider and carries out the choices made in them. showMenu and
 * showValueNames open a menu and return at once; the chosen id arrives later in myMenuCallback or
 * enumMenuCallback, with the slider or null. The ids therefore tie builders and callbacks
 * together: a link entry is linkBase plus the parameter's index in the link target, a value name
 * is its index plus one. What myMenuCallback does not handle itself goes on to
 * midiParamMenuCallback.
 */
#include "framework/InternalPlugin.h"
#include "framework/MySharedData.h"
#include "parameters/ObjectWithParamArray.h"
#include "parameters/ParameterReferencer.h"
#include "ui/frame/Screen.h"
#include "ui/style/ParameterEditor.h"
#include "parameters/Q_Functions.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/TW_Slider.h"
#include "ui/modulation/ModMixer.h"

namespace
{
juce::PopupMenu adminLines (MidiParam& p)
{
    auto& vo = *p.getValueObject();
    const auto& props = vo.getActiveProps();
    const auto number = [] (double v) { return juce::String (v); };
    juce::PopupMenu menu;
    menu.addItem (1111, p.getName (10) + "(" + (p.id.isEmpty() ? juce::String ("invalid") : p.id) + ")");
    // The active range stands before the slash and the full one after it, so a narrowed parameter
    // shows two different pairs.
    menu.addItem (1112, "range: [" + number (props.currentRange.start) + " " + number (props.currentRange.end) + "] / [" + number (props.fullRange.start) + " " + number (props.fullRange.end) + "]");
    menu.addItem (1113, "units: " + props.units);
    menu.addItem (1114, "skew: " + number (p.getNormalisableRange().skew));
    menu.addItem (1115, "val: " + number (vo.value.load()) + " Prop: " + number (p.getValue()));
    menu.addItem (1116, juce::String ("enabled: ") + (p.isEnabled() ? "1" : "0"));
    return menu;
}

// Copies the section's items so that they stand in line with the rest. The iterator does not
// descend: a submenu travels inside its item.
void appendItems (juce::PopupMenu& menu, const juce::PopupMenu& section)
{
    juce::PopupMenu::MenuItemIterator it (section);
    while (it.next())
        menu.addItem (it.getItem());
}

/** The target's parameters, grouped and tinted by the plug-in's parameter groups. */
juce::PopupMenu linkList (MidiParam& p, ObjectWithParamArray& target)
{
    juce::PopupMenu menu;
    auto* plugin = dynamic_cast<InternalPlugin*> (&target);
    const ParamGroup* previousGroup = nullptr;
    int groupCounter = 0;
    const auto groupColour = juce::LookAndFeel::getDefaultLookAndFeel().findColour (10006).withSaturation (0.5f);

    for (int i = 0; i < target.getNumParams(); ++i)
    {
        auto* other = target.getMidiParam (i);
        // Linked parameters share one value object, so the slider's own parameter is ticked too if
        // the target holds it.
        const bool linked = other != nullptr && other->getValueObject() == p.getValueObject();
        // Skipped entries leave gaps: parameter 5 keeps linkBase + 5 whatever came before it, so
        // the callback gets the index back by subtraction.
        const auto id = ParameterMenuIds::linkBase + i;
        if (plugin == nullptr)
        {
            const auto name = other != nullptr ? other->getName (10) : juce::String();
            if (name.isNotEmpty())
                menu.addItem (id, name, true, linked);
            continue;
        }

        const auto name = plugin->getParameterName (i);
        if (name.isEmpty())
            continue;
        const ParamGroup* group = nullptr;
        // Both ends of a group are inclusive, and without a break the last match wins: with groups
        // 0..7 and 4..5, index 4 falls into the second.
        for (auto& g : target.groups)
            if (i >= g.start && i <= g.end)
                group = &g;
        if (group == nullptr)
        {
            menu.addItem (id, name, true, linked);
            continue;
        }
        // The start is compared as well, so neighbouring groups of the same name each get a
        // header. Ungrouped entries leave previousGroup alone.
        if (previousGroup == nullptr || group->name != previousGroup->name || group->start != previousGroup->start)
        {
            menu.addSectionHeader (group->name);
            ++groupCounter;
        }
        previousGroup = group;
        menu.addColouredItem (id, name, groupColour.withRotatedHue ((float) groupCounter / 10.0f), true, linked);
    }
    return menu;
}
}   // namespace

/** Carries out a choice of the slider's menu; the slider is null once it was deleted. */
void myMenuCallback (int result, TW_Slider* slider)
{
    // The menu is asynchronous, so slider and parameter may both have gone since it opened. A
    // result of 0 means it was dismissed.
    auto* p = slider != nullptr ? slider->getParam() : nullptr;
    if (result <= 0 || p == nullptr)
        return;

    if (result >= ParameterMenuIds::linkBase && result < ParameterMenuIds::pitchBase)
    {
        if (slider->linkTarget == nullptr)
            return;
        auto* other = slider->linkTarget->getMidiParam (result - ParameterMenuIds::linkBase);
        // Modulator parameters keep their own names when linked.
        p->linkToParam (other, ! p->getName (10).startsWith ("Mod"));
        // Linking can change the name, so the slider must read it again.
        slider->refreshUI();
        return;
    }
    if (result == ParameterMenuIds::invert)
    {
        slider->toggleInverted();
        return;
    }
    if (result == ParameterMenuIds::mixMods)
    {
        if (auto target = findModMixerTarget (slider, p))
            ModMixer::open (target->plugin, target->index, {}, slider);
        return;
    }
    if (result == ParameterMenuIds::parameterEditor)
    {
        Screen::showPanel (new ParameterEditor (p), "Parameter", 1.25f);
        return;
    }

    if (midiParamMenuCallback (result, p, slider))
        slider->refreshUI();
}

/** Sets the parameter to the picked value name, the names spread evenly over 0..1. */
void enumMenuCallback (int result, TW_Slider* slider)
{
    auto* p = slider != nullptr ? slider->getParam() : nullptr;
    if (result <= 0 || p == nullptr)
        return;
    const auto n = p->valueNames.size();
    // The names are counted afresh here, so an id from a longer list is ignored.
    if (result > n)
        return;
    // With five names the third gives 2 / 4 = 0.5; a single name gives 0, which avoids dividing by
    // zero.
    p->updateValue (n > 1 ? (float) (result - 1) / (float) (n - 1) : 0.0f, true, 0.0);
}

juce::PopupMenu TW_Slider::buildMenu()
{
    auto* p = getParam();
    juce::PopupMenu menu;
    if (p == nullptr)
        return menu;

    if (sharedData->isAdministrator())
    {
        appendItems (menu, adminLines (*p));
        menu.addSeparator();
    }
    appendItems (menu, getMidiParamMenu (p));

    if (linkTarget != nullptr)
    {
        auto links = linkList (*p, *linkTarget);
        // The list is empty when no parameter of the target has a name; then no submenu appears.
        if (links.containsAnyActiveItems())
        {
            // The submenu takes ownership of its icon, hence the copy; under another look it goes
            // without one.
            auto* icon = dynamic_cast<StyleSheet*> (&getLookAndFeel());
            menu.addSubMenu ("Parameter", links, true, icon != nullptr ? icon->gearIcon.createCopy() : nullptr);
        }
    }
    menu.addItem (ParameterMenuIds::parameterEditor, "Parameter");
    return menu;
}

void TW_Slider::showMenu()
{
    // forComponent watches the slider and passes null to the callback if it was deleted while the
    // menu was open.
    buildMenu().showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (myMenuCallback, this));
}

void TW_Slider::showValueNames()
{
    auto* p = getParam();
    juce::PopupMenu menu;
    // Ids start at 1 because 0 reports a dismissed menu.
    for (int i = 0; i < p->valueNames.size(); ++i)
        menu.addItem (i + 1, p->valueNames[i]);
    menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (enumMenuCallback, this));
}
