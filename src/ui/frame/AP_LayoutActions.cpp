// The frame header's actions: its buttons, the frame menu and the menu's commands.
#include "ui/frame/AP_Layout.h"
#include "browser/PresetBrowserLayout.h"
#include "framework/InternalPlugin.h"
#include "framework/globals.h"
#include "library/PresetSavePanel.h"
#include "library/PresetScanner.h"
#include "online/AccountUI.h"
#include "online/UpdatePanel.h"
#include "platform/StandaloneDevices.h"
#include "ui/frame/AudioSettingsLayout.h"
#include "ui/frame/ColorShifter.h"
#include "ui/frame/Screen.h"
#include "ui/modulation/AutoModLayout.h"
#include "ui/modulation/ModulationViewKit.h"
#include "ui/style/CustomMenuItem.h"
#include "ui/style/StyleSheet.h"

namespace
{
// Values and order both matter. Numbering starts at 1 because JUCE returns 0 for a dismissed menu.
// Ids from showDebugId upwards are administrators' commands, refreshCurrentId to exportAllId must
// stay consecutive because their offset becomes the scanner's job mode, and noAudioProcessingId
// must stay last because menuCommand uses it as the upper limit.
enum MenuId
{
    accountId = 1,
    audioMidiId,
    colorsId,
    mixModsId,
    updatesId,
    showDebugId,
    refreshCurrentId,
    refreshAllId,
    downloadPackId,
    exportCurrentId,
    exportAllId,
    noGraphPaintingId,
    noAudioProcessingId
};

// In a plug-in host the host owns the audio device, so device settings make sense only in the
// standalone app or with no wrapper. Both buildMenu and menuCommand ask this, so the entry and its
// command agree.
bool offersAudioSettings (const juce::AudioProcessor& p)
{
    return p.wrapperType == juce::AudioProcessor::wrapperType_Standalone
           || p.wrapperType == juce::AudioProcessor::wrapperType_Undefined;
}

/** The menu's callback: JUCE calls it once, with 0 when the menu was dismissed. */
void myMenuCallback (int result, AP_Layout* header)
{
    AP_Layout::menuCommand (result, header);
}

/** Starts a content job once the scanner's previous job has ended. A running job is only
    asked to stop: the message thread never waits for it, and never kills it. */
void startContentJob (juce::WeakReference<InternalPlugin> plugin, int mode)
{
    // The weak reference turns null if the plug-in is deleted during the delay below, which ends
    // the retries.
    auto* p = plugin.get();
    if (p == nullptr || p->contentScanner == nullptr)
        return;

    auto& scanner = *p->contentScanner;
    // Recorded before the running check, so that a waiting retry can tell it has been superseded:
    // if mode 1 is waiting and the user picks 3, the retry for 1 finds 3 here and drops out.
    scanner.requestedJob = mode;
    if (scanner.isThreadRunning())
    {
        scanner.signalThreadShouldExit();
        // Looks again every 30 ms until the old job has ended, with the message loop free to run
        // in between.
        juce::Timer::callAfterDelay (30, [plugin, mode] {
            // A later choice replaces this one; only the newest job starts.
            if (auto* q = plugin.get(); q != nullptr && q->contentScanner != nullptr && q->contentScanner->requestedJob == mode)
                startContentJob (plugin, mode);
        });
        return;
    }
    // Written only once the previous thread has ended, so a running job does not see its mode
    // change.
    scanner.mode = mode;
    scanner.startThread (juce::Thread::Priority::background);
}

// Prefers the standalone app's own manager. Otherwise the process shares one manager, created on
// first use and owned by the shared state, which is registered as its listener here;
// AudioSettingsLayout relies on that and does not add itself for this manager.
juce::AudioDeviceManager& deviceManagerFor (MySharedData& shared)
{
    if (auto* app = getStandaloneDeviceManager())
        return *app;
    if (shared.deviceManager == nullptr)
    {
        shared.deviceManager = std::make_unique<juce::AudioDeviceManager>();
        shared.deviceManager->addChangeListener (&shared);
    }
    return *shared.deviceManager;
}
}   // namespace

void AP_Layout::buttonClicked (juce::Button* button)
{
    if (button == &menuButton)
    {
        showMenu();
    }
    else if (button == &savePresetButton)
    {
        Screen::showPanel (new PresetSavePanel (plugin), "Save Preset");
        resized();
    }
    else if (button == &browsePresetsButton)
    {
        Screen::showPanel (new PresetBrowserLayout (plugin), processor->getName() + " Presets");
    }
    else if (button == &nextPresetButton)
    {
        plugin->nextPreset();
    }
    else if (button == &prevPresetButton)
    {
        plugin->prevPreset();
    }
    repaint();
}

juce::PopupMenu AP_Layout::buildMenu()
{
    juce::PopupMenu menu;
    auto& icons = StyleSheet::installIfMissing();
    const auto base = findColour (10006);

    // The id is what menuCommand receives when the item is chosen. JUCE draws the custom component
    // instead of text, so the title is passed separately.
    auto addCustom = [&menu] (int id, juce::DrawablePath& icon, const char* shown, const char* title) {
        menu.addCustomItem (id, std::make_unique<CustomMenuItem> (&icon, shown, 0), nullptr, title);
    };

    addCustom (accountId, icons.homeIcon, "My Account", "Account");
    if (offersAudioSettings (*processor))
        addCustom (audioMidiId, icons.gearIcon, "Audio & Midi", "Audio & Midi");
    addCustom (colorsId, icons.colorsIcon, "Change Colors", "Change Colors");
    addCustom (mixModsId, icons.automationIcon, "Mix Mods", "Mods");
    addCustom (updatesId, icons.downloadIcon, "Get Updates", "Get Updates");

    if (sharedData->isAdministrator())
    {
        juce::PopupMenu admin;
        auto colour = base;
        admin.addColouredItem (showDebugId, "Show Debug", colour);
        // Each entry turns the hue 0.02 further than the one before, so "Show Debug" keeps the
        // base colour and the fifth entry here ends 0.10 away from it.
        for (auto [id, text] : { std::pair { refreshCurrentId, "Refresh Current Preset" }, std::pair { refreshAllId, "Refresh All Presets" },
                                 std::pair { downloadPackId, "Download All Pack Presets" }, std::pair { exportCurrentId, "Export Current" },
                                 std::pair { exportAllId, "Export All Packs" } })
        {
            colour = colour.withRotatedHue (0.02f);
            admin.addColouredItem (id, text, colour);
        }
        // The ticks are read while the menu is built, and showMenu builds a new one each time, so
        // they match the flags at opening.
        admin.addColouredItem (noGraphPaintingId, "No Graph Painting", juce::Colours::orange, true, sharedData->noGraphPainting.load());
        admin.addColouredItem (noAudioProcessingId, "No Audio Processing", juce::Colours::orange, true, sharedData->noAudioProcessing.load());
        // The menu takes ownership of the drawable it is given, hence a copy of the style sheet's
        // icon.
        menu.addSubMenu ("Admin", admin, true, icons.slidersIcon.createCopy(), false, 0);
    }
    return menu;
}

void AP_Layout::showMenu()
{
    // The menu is asynchronous, so the header may be deleted while it is open. forComponent tracks
    // the component and then passes null, which menuCommand accepts; this is why that method is
    // static.
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton),
                               juce::ModalCallbackFunction::forComponent (myMenuCallback, this));
}

void AP_Layout::showAutomation (MidiParam* param, int modIndex)
{
    if (plugin == nullptr)
        return;
    AutoModLayout::show (plugin, juce::jmax (0, modkit::indexOfParam (*plugin, param)), modIndex);
}

void AP_Layout::menuCommand (int result, AP_Layout* header)
{
    if (result <= 0 || result > noAudioProcessingId || header == nullptr)
        return;

    auto* plugin = header->plugin;
    auto& shared = *header->sharedData;

    // What the menu shows decides nothing: the administrators' commands check again here.
    if (result >= showDebugId && ! shared.isAdministrator())
        return;

    switch (result)
    {
        case accountId:
            Screen::showPanel (new AccountUI (plugin), "My Account");
            break;

        case audioMidiId:
            // Asked again because menuCommand is public and can be given this id without the menu
            // having offered it.
            if (offersAudioSettings (*header->processor))
                Screen::showPanel (new AudioSettingsLayout (deviceManagerFor (shared)), "Audio & Midi");
            break;

        case colorsId:
        {
            auto* shifter = new ColorShifter();
            header->addAndMakeVisible (shifter);
            // Centres the 150 px square horizontally: a header 600 px wide puts it at x = 225. It
            // is added before the focus call because JUCE gives keyboard focus only to a component
            // that is showing.
            shifter->setBounds (header->getWidth() / 2 - 75, 0, 150, 150);
            shifter->grabKeyboardFocus();
            break;
        }

        case mixModsId:
            // No parameter means the panel opens at index 0, and -1 leaves the modulator
            // unselected.
            header->showAutomation (nullptr, -1);
            break;

        case updatesId:
            Screen::showPanel (new UpdatePanel (shared.userData), "Download Updates");
            break;

        case showDebugId:
            if (plugin == nullptr)
                break;
            if (auto* view = plugin->getDebugView())
                Screen::showPanel (view, "DEBUG");
            header->resized();
            break;

        case refreshCurrentId:
        case refreshAllId:
        case downloadPackId:
        case exportCurrentId:
        case exportAllId:
            if (plugin == nullptr)
                break;
            // Created by the first content command and kept by the plug-in, so later commands find
            // the same scanner and can stop its running job. startContentJob does nothing without
            // it.
            if (plugin->contentScanner == nullptr)
                plugin->contentScanner = std::make_unique<InternalPlugin::Preset_Scanner> (*plugin);
            // The offset is the job mode: exportCurrentId is 10 and refreshCurrentId is 7, which
            // gives mode 3.
            startContentJob (plugin, result - refreshCurrentId);
            break;

        case noGraphPaintingId:
            // The flag belongs to the shared state, so the change reaches every header in the
            // process.
            shared.noGraphPainting = ! shared.noGraphPainting.load();
            break;

        case noAudioProcessingId:
            shared.noAudioProcessing = ! shared.noAudioProcessing.load();
            break;

        default:
            break;
    }
}
