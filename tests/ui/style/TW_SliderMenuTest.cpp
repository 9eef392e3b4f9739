/*
 * Exercises a slider's popup menu mostly without showing it: a test builds the menu, looks an
 * entry up by its text and passes that entry's id straight to the menu callback. The effect is
 * then read from the parameter, its value object or a freshly built menu, since ticks are fixed
 * when a menu is built. The graph menu, which serves two parameters at once, and the value-name
 * menu have callbacks of their own. Only the click test and the editor test open real windows, and
 * both clear them away again.
 */
#include "ControlTestHelpers.h"
#include "../../framework/StateTestHelpers.h"
#include "framework/MySharedData.h"
#include "effects/eq/ParaFreqGraph.h"
#include "parameters/ObjectWithParamArray.h"
#include "parameters/Q_Functions.h"
#include "ui/frame/Screen.h"
#include "ui/style/ParameterEditor.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/TW_Slider.h"

#include <gtest/gtest.h>
#include <optional>
#include <tuple>

using namespace control_testing;

namespace tw_slider_menu_test
{
// The iterator doesn't descend into submenus, so this gives the outer level in display order.
// Separators are skipped because they carry no text worth comparing.
juce::StringArray topLevelTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
        if (! it.getItem().isSeparator)
            texts.add (it.getItem().text);
    return texts;
}

// Searches submenus too and returns the first match. The item is copied out, submenu included, so
// callers may pass a temporary such as slider.buildMenu() and still use the result afterwards.
std::optional<juce::PopupMenu::Item> findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    juce::PopupMenu::MenuItemIterator it (menu, true);
    while (it.next())
        if (it.getItem().text == text)
            return it.getItem();
    return std::nullopt;
}

class SliderMenu : public ::testing::Test
{
protected:
    StyleSheet& sheet = StyleSheet::installIfMissing();
};

TEST_F (SliderMenu, QuantisationSectionsFollowTheOfferedKinds)
{
    struct Case
    {
        bool beat, pitch;
        juce::StringArray titles;
    };
    // With both kinds enabled each section names its kind; with one alone the title is plain
    // "Quantization". The base key is offered in every row, yet its section appears only where
    // pitch is enabled.
    const Case cases[] = {
        { true, true, { "Midi Learn", "Beat Quantization", "Pitch Quantization", "Base Key", "Mods", "Invert", "Parameter" } },
        { true, false, { "Midi Learn", "Quantization", "Mods", "Invert", "Parameter" } },
        { false, true, { "Midi Learn", "Quantization", "Base Key", "Mods", "Invert", "Parameter" } },
        { false, false, { "Midi Learn", "Mods", "Invert", "Parameter" } },
    };
    for (const auto& c : cases)
    {
        auto p = makeParam (0.5f);
        p->getValueObject()->beatProps.enabled = c.beat;
        p->getValueObject()->pitchProps.enabled = c.pitch;
        p->getValueObject()->pitchProps.offerBaseKey = true;
        TW_Slider slider (p.get());
        EXPECT_EQ (topLevelTexts (slider.buildMenu()).joinIntoString ("|"), c.titles.joinIntoString ("|")) << c.beat << c.pitch;
    }
}

TEST_F (SliderMenu, BaseKeysAndQuantisationChoices)
{
    auto p = makeParam (0.5f);
    auto& vo = *p->getValueObject();
    vo.pitchProps.enabled = true;
    vo.pitchProps.offerBaseKey = true;
    TW_Slider slider (p.get());

    // Root keys count semitones, so "Bb" has to store 10. The id comes from the menu itself, which
    // ties the visible text to the effect.
    const auto bb = findItem (slider.buildMenu(), "Bb");
    ASSERT_TRUE (bb.has_value());
    myMenuCallback (bb->itemID, &slider);
    EXPECT_EQ (vo.pitchProps.rootKey, 10);
    EXPECT_TRUE (findItem (slider.buildMenu(), "Bb")->isTicked);

    const auto before = p->getValue();
    // Here the id is given directly, and 60013 must select root key 1. Changing the key alone must
    // leave the parameter's value as it was.
    myMenuCallback (60013, &slider);
    EXPECT_EQ (vo.pitchProps.rootKey, 1);
    EXPECT_EQ (p->getValue(), before);

    myMenuCallback (findItem (slider.buildMenu(), "major")->itemID, &slider);
    EXPECT_EQ (vo.pitch_QIndex.load(), (int) MusicalScales::major);
}

TEST_F (SliderMenu, InversionEntryAndItsTick)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    // The special wording depends on the parameter's name, whatever its letter case. "Drive" has
    // no such entry, but the invert id still has to work for it.
    const Case cases[] = { { "CROSSFADE", "Hamster Style (inverted)" }, { "crossfade", "Hamster Style (inverted)" }, { "Drive", "" } };
    for (const auto& c : cases)
    {
        auto p = makeParam (0.5f, c.name);
        TW_Slider slider (p.get());
        const auto item = findItem (slider.buildMenu(), "Hamster Style (inverted)");
        EXPECT_EQ (item.has_value(), juce::String (c.text).isNotEmpty()) << c.name;
        myMenuCallback (ParameterMenuIds::invert, &slider);
        EXPECT_TRUE (p->isOrientationInverted()) << c.name;
        if (item.has_value())
        {
            // The menu has to be built again, because the item found earlier still shows the state
            // before the inversion.
            EXPECT_TRUE (findItem (slider.buildMenu(), c.text)->isTicked);
        }
    }
}

TEST_F (SliderMenu, LinkingSharesTheValueAndModulatorParametersKeepTheirNames)
{
    struct Case
    {
        const char* name;
        const char* nameAfter;
    };
    // Linking normally takes over the target's name, so "Drive" becomes "Target". "Mod Depth"
    // keeps its own name even though it shares the target's value object.
    const Case cases[] = { { "Mod Depth", "Mod Depth" }, { "Drive", "Target" } };
    for (const auto& c : cases)
    {
        ObjectWithParamArray target;
        target.params.add (new MidiParam ("Other", juce::NormalisableRange<float> (0.0f, 1.0f)));
        target.params.add (new MidiParam ("Target", juce::NormalisableRange<float> (0.0f, 1.0f)));
        auto p = makeParam (0.5f, c.name);
        TW_Slider slider (p.get());
        slider.linkTarget = &target;
        // The offset from linkBase is the index in the target's parameter list, so 1 picks
        // "Target" and not "Other".
        myMenuCallback (ParameterMenuIds::linkBase + 1, &slider);
        // Comparing pointers shows that both parameters use one value object, not two that happen
        // to hold equal values.
        EXPECT_EQ (p->getValueObject(), target.getMidiParam (1)->getValueObject());
        EXPECT_EQ (p->getName (10), c.nameAfter);
        EXPECT_TRUE (findItem (slider.buildMenu(), "Target")->isTicked);
    }
}

TEST_F (SliderMenu, ValueNamesSpreadOverTheRange)
{
    auto p = makeParam (0.3f);
    p->valueNames = { "a", "b", "c", "d", "e" };
    TW_Slider slider (p.get());
    // JUCE reports 0 when a menu is dismissed without a choice, so the value must stay at 0.3.
    enumMenuCallback (0, &slider);
    EXPECT_NEAR (p->getValue(), 0.3f, 1.0e-6f);
    // Five names leave four equal steps: the name at index i maps to i / 4, so "b" gives 0.25 and
    // "e" gives 1. Menu ids start one higher because 0 means no choice.
    const float expected[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    for (int i = 0; i < 5; ++i)
    {
        enumMenuCallback (i + 1, &slider);
        EXPECT_NEAR (p->getValue(), expected[i], 1.0e-6f) << i;
    }
}

TEST_F (SliderMenu, LearnedMessagesNeverAct)
{
    auto p = makeParam (0.5f);
    p->getValueObject()->pitchProps.enabled = true;
    // Ten different controller numbers, 20 to 29, so that the mappings stay separate and give ten
    // lines in the learn submenu.
    for (int i = 0; i < 10; ++i)
        p->mapMidiCommand (MidiMessageParsed ("dev", juce::MidiMessage::controllerEvent (1, 20 + i, 64), 0, 0.5f));
    TW_Slider slider (p.get());

    const auto learn = findItem (slider.buildMenu(), "Midi Learn");
    ASSERT_TRUE (learn.has_value());
    juce::Array<int> learnedIds;
    juce::PopupMenu::MenuItemIterator it (*learn->subMenu);
    // Leaves out the two entries that do act, and ids of 0 or less, which can't be chosen. What
    // remains must be the learned messages.
    while (it.next())
        if (it.getItem().itemID != ParameterMenuIds::addMidiTrigger && it.getItem().itemID != ParameterMenuIds::clearShortcuts && it.getItem().itemID > 0)
            learnedIds.add (it.getItem().itemID);
    ASSERT_EQ (learnedIds.size(), 10);
    for (auto id : learnedIds)
    {
        // An id that strayed into another entry's range would show up here as an inversion, a lost
        // mapping or a changed value.
        myMenuCallback (id, &slider);
        EXPECT_FALSE (p->isOrientationInverted()) << id;
        EXPECT_EQ (p->getNumMessages(), 10) << id;
        EXPECT_EQ (p->getValue(), 0.5f) << id;
    }
}

TEST_F (SliderMenu, FrequencyGraphChoicesReachOnlyTheirParameter)
{
    auto x = makeParam (0.5f, "Freq");
    auto y = makeParam (0.5f, "Gain");
    // Both parameters get the same options, so "major", "Bb" and "Invert" exist in both submenus
    // and only the id can tell them apart.
    for (auto* p : { x.get(), y.get() })
    {
        p->getValueObject()->pitchProps.enabled = true;
        p->getValueObject()->pitchProps.offerBaseKey = true;
    }
    ParaFreqGraph graph;
    graph.linkXY (x.get(), y.get());
    const auto menu = getFreqGraphMenu (graph);
    EXPECT_EQ (topLevelTexts (menu).joinIntoString ("|"), "Freq|Gain");

    // Every entry of one submenu lies in its parameter's band, so no entry can reach the other.
    juce::PopupMenu::MenuItemIterator top (menu);
    for (int band = 1; top.next(); ++band)
    {
        juce::PopupMenu::MenuItemIterator it (*top.getItem().subMenu, true);
        while (it.next())
            if (it.getItem().itemID != 0)
            {
                // Integer division gives the band: ids from graphFirstParam up to just below twice
                // that belong to "Freq" (1), the next stretch to "Gain" (2). Id 0 is skipped
                // because it can't be chosen.
                EXPECT_EQ (it.getItem().itemID / ParameterMenuIds::graphFirstParam, band) << it.getItem().text;
            }
    }

    const auto stateOf = [] (MidiParam& p) {
        auto& vo = *p.getValueObject();
        return std::make_tuple (vo.pitch_QIndex.load(), vo.pitchProps.rootKey, p.isOrientationInverted());
    };
    struct Case
    {
        MidiParam* p;
        const char* sub;
        const char* entry;
    };
    // The rows build on each other, as x is changed by the first and again by the third. That is
    // why the loop records both states just before each choice.
    const Case cases[] = { { x.get(), "Freq", "major" }, { y.get(), "Gain", "Bb" }, { x.get(), "Freq", "Invert" } };
    for (const auto& c : cases)
    {
        auto sub = findItem (menu, c.sub);
        ASSERT_TRUE (sub.has_value());
        // Searches only inside the chosen parameter's submenu. Searching the whole menu would find
        // the "Freq" entry first, even for "Gain".
        const auto entry = findItem (*sub->subMenu, c.entry);
        ASSERT_TRUE (entry.has_value()) << c.entry;
        auto& other = c.p == x.get() ? *y : *x;
        const auto pickedBefore = stateOf (*c.p), otherBefore = stateOf (other);
        FreqGraphMenuCallback (entry->itemID, &graph);
        EXPECT_NE (stateOf (*c.p), pickedBefore) << c.entry;
        EXPECT_EQ (stateOf (other), otherBefore) << c.entry;
    }
    EXPECT_EQ (x->getValueObject()->pitch_QIndex.load(), (int) MusicalScales::major);
    EXPECT_EQ (y->getValueObject()->pitchProps.rootKey, 10);
    EXPECT_TRUE (x->isOrientationInverted());

    // None of these ids may act on the graph's parameters, not even the slider menu's own invert
    // id. The orientations must stay as the loop left them, x inverted and y not.
    for (const auto ignored : { 0, 1, 2, ParameterMenuIds::invert })
        FreqGraphMenuCallback (ignored, &graph);
    EXPECT_TRUE (x->isOrientationInverted());
    EXPECT_FALSE (y->isOrientationInverted());
}

TEST_F (SliderMenu, ADeletedSliderDropsTheChoice)
{
    auto p = makeParam (0.5f);
    auto slider = std::make_unique<TW_Slider> (p.get());
    // forComponent holds the slider weakly. Once the slider is gone, myMenuCallback receives a
    // null pointer instead of a dangling one and must return without acting.
    auto callback = juce::ModalCallbackFunction::forComponent (myMenuCallback, slider.get());
    slider.reset();
    callback->modalStateFinished (ParameterMenuIds::invert);
    // The callback was never handed to the modal manager, which would otherwise own it, so the
    // test deletes it.
    delete callback;
    EXPECT_FALSE (p->isOrientationInverted());
}

TEST_F (SliderMenu, AClickWithoutMovementOffersTheValueNamesAndAMenuClickOnlyItsMenu)
{
    struct Case
    {
        juce::ModifierKeys mods;
        int newWindows;
    };
    const Case cases[] = { { juce::ModifierKeys::rightButtonModifier, 1 }, { juce::ModifierKeys::leftButtonModifier, 1 } };
    for (const auto& c : cases)
    {
        auto p = makeParam (0.5f);
        p->valueNames = { "a", "b", "c" };
        TW_Slider slider (p.get());
        slider.setSize (60, 60);
        // Other modal components may already exist, so only the difference counts.
        const auto before = juce::ModalComponentManager::getInstance()->getNumModalComponents();
        slider.mouseDown (mouseEvent (slider, { 30, 30 }, { 30, 30 }, c.mods));
        slider.mouseUp (mouseEvent (slider, { 30, 30 }, { 30, 30 }, c.mods));
        // Counted at once: the menus open synchronously, and a menu of a process that is not in
        // the foreground (tests share one display) closes itself soon after.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents() - before, c.newWindows) << c.mods.getRawFlags();
        juce::PopupMenu::dismissAllActiveMenus();
        // Lets pending messages run, so the dismissed menu is gone before the next row takes its
        // starting count.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    }
}

TEST_F (SliderMenu, LinkGroupsGetOneHeaderEach)
{
    state_testing::ProbePlugin plugin;
    // Replaces the plugin's own groups with two known ones. The numbers are first and last
    // parameter index, inclusive: 0 to 0 covers "Drive", 1 to 2 covers "Tone" and "Pref".
    plugin.groups.clear();
    plugin.groups.add ({ 0, 0, "Input" });
    plugin.groups.add ({ 1, 2, "Output" });
    auto p = makeParam (0.5f);
    TW_Slider slider (p.get());
    slider.linkTarget = &plugin;

    const auto links = findItem (slider.buildMenu(), "Parameter");
    ASSERT_TRUE (links.has_value());
    ASSERT_NE (links->subMenu, nullptr);
    juce::StringArray headers, entries;
    juce::PopupMenu::MenuItemIterator it (*links->subMenu);
    while (it.next())
        (it.getItem().isSectionHeader ? headers : entries).add (it.getItem().text);
    EXPECT_EQ (headers.joinIntoString ("|"), "Input|Output");
    EXPECT_EQ (entries.joinIntoString ("|"), "Drive|Tone|Pref");
}

TEST_F (SliderMenu, AdministratorLinesOnlyShowForInHouseAccounts)
{
    juce::SharedResourcePointer<MySharedData> shared;
    // The user data is shared across the process, so the test has to put it back. A missing
    // property is remembered separately, because restoring it as an empty value would leave it
    // present.
    const auto hadEmail = shared->userData.hasProperty ("email");
    const auto saved = shared->userData.getProperty ("email");
    struct Case
    {
        const char* email;
        bool shown;
    };
    const Case cases[] = { { "dev@tarnwick.com", true }, { "someone@example.com", false }, { "", false } };
    for (const auto& c : cases)
    {
        shared->userData.setProperty ("email", c.email, nullptr);
        auto p = makeParam (0.5f);
        TW_Slider slider (p.get());
        const auto texts = topLevelTexts (slider.buildMenu());
        // The checks in this loop are EXPECTs, which carry on after a failure, so the restore
        // below is still reached.
        EXPECT_EQ (texts[0] == "Drive(Drive)", c.shown) << c.email;
        EXPECT_EQ (texts.contains ("units: "), c.shown) << c.email;

        // The lines only inform: choosing one changes nothing.
        for (int id = ParameterMenuIds::firstAdminLine; id <= ParameterMenuIds::lastAdminLine; ++id)
            myMenuCallback (id, &slider);
        EXPECT_EQ (p->getValue(), 0.5f);
        EXPECT_FALSE (p->isOrientationInverted());
    }
    if (hadEmail)
        shared->userData.setProperty ("email", saved, nullptr);
    else
        shared->userData.removeProperty ("email", nullptr);
}

TEST_F (SliderMenu, TheParameterEntryOpensItsEditorInAFloatingPage)
{
    auto p = makeParam (0.5f);
    TW_Slider slider (p.get());
    const auto entry = findItem (slider.buildMenu(), "Parameter");
    ASSERT_TRUE (entry.has_value());

    const auto before = p->getValue();
    myMenuCallback (entry->itemID, &slider);

    // The callback returns nothing, so the new window has to be looked up among the desktop's
    // components. If several screens are open, the last one found is used.
    Screen* screen = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* s = dynamic_cast<Screen*> (juce::Desktop::getInstance().getComponent (i)))
            screen = s;
    ASSERT_NE (screen, nullptr);
    auto* window = dynamic_cast<SettingsWindow*> (screen->getContent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->title, "Parameter");
    EXPECT_FLOAT_EQ (window->zoom, 1.25f * juce::Desktop::getInstance().getGlobalScaleFactor());
    EXPECT_NE (dynamic_cast<ParameterEditor*> (window->content.get()), nullptr);
    EXPECT_EQ (p->getValue(), before) << "opening the editor changes nothing";
    // The screen would otherwise stay on the desktop and be found by later tests.
    delete screen;
}
}   // namespace tw_slider_menu_test
