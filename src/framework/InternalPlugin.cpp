#include "framework/InternalPlugin.h"
#include "library/LibraryManager.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginWindow.h"
#include "framework/PlugLoadSave.h"
#include "framework/AudioThreadRequests.h"
#include "parameters/ParameterSetup.h"
#include "framework/ProductInfo.h"
#include "library/PresetScanner.h"
#include "library/PresetSearcher.h"
#include "ui/frame/AP_Editor.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/IconPaths.h"
#include "ui/style/StyleSheet.h"

InternalPlugin::InternalPlugin (const juce::AudioProcessor::BusesProperties& layout)
    : juce::AudioPluginInstance (layout)
{
    // Hosts may build processors on their own thread. Listeners and the look and feel
    // belong to the message thread, so the wiring below runs with it locked; nothing
    // here waits for anything else.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

    // The style sheet makes typefaces and drawables, which only the message thread may do. A
    // thread that could not get the lock leaves it to the shared state, which builds one there.
    if (mml.lockWasGained())
        StyleSheet::installIfMissing();

    // Subclass names are not in force yet: every strip starts as the base's name.
    inNode.setName (InternalPlugin::getName());
    outNode.setName (InternalPlugin::getName());

    // An instance a plug-in host holds tells it nothing until the host puts it in play. Till
    // then the host may still be building the controller that would hear it, or be taking it
    // down unprepared, on a thread of its own while ours sends.
    if (wrapperType != wrapperType_Undefined && wrapperType != wrapperType_Standalone)
        hostLink->close();

    lastStateLoadTime = 0;

    gainParam.setName ("Gain");
    gainParam.updateValue (1.0f, false, 0.0);
    gainParam.setRange (-20.0f, 20.0f);
    gainParam.setUnits ("dB");

    mixParam.setName ("Mix");
    mixParam.setRange (0.0f, 100.0f);
    mixParam.updateValue (1.0f, false, 0.0);
    mixParam.getValueObject()->getProps (unquantized).defaultValue = 1.0f;
    mixParam.setUnits ("%");

    liveParam.setName ("Live");
    liveParam.updateValue (0.0f, false, 0.0);
    liveParam.midiButtonMode = 1;
    liveParam.setRange (0.0f, 1.0f);
    ParameterSetup::makeLiveSwitch (liveParam, IconPaths::lightningBolt());
    liveParam.addChangeListener (this);

    enabledParam.setName ("Enabled");
    enabledParam.updateValue (1.0f, false, 0.0);
    ParameterSetup::makeSwitch (enabledParam, IconPaths::power(), juce::Colours::gold);
    enabledParam.midiButtonMode = 1;
    enabledParam.setRange (0.0f, 1.0f);
    enabledParam.getValueObject()->getProps (unquantized).defaultValue = 1.0f;
    enabledParam.settingsScope = 1;
    enabledParam.addChangeListener (this);
    enabledParam.sendChangeMessage();

    placeholderBeatParam.addChangeListener (this);
    placeholderBeatParam.setQProps (beatQuantized, juce::NormalisableRange<float> (0.25f, 4.0f), 1, true);
    placeholderBeatParam.getValueObject()->setBeatQuant (BeatQuantizations::straight);
    placeholderBeatParam.setParamValue (1.0f);
    // Puts 1 measure at the centre of the control.
    placeholderBeatParam.getValueObject()->getProps (beatQuantized).fullRange.skew =
        (float) (std::log (0.5) / std::log ((1.0 - 0.25) / (4.0 - 0.25)));
    placeholderBeatParam.valueNames = { "1/4", "1/2", "1", "2", "4" };
    placeholderBeatParam.valueStyle = "1/";

    ParameterSetup::makeSwitch (placeholderSwitchParam, IconPaths::power(), juce::Colours::gold);
    placeholderSwitchParam.addChangeListener (this);

    pluginType = -1;

    plugLoadSave = std::make_unique<PlugLoadSave> (*this);
    audioThreadRequests = std::make_unique<AudioThreadRequests> (*this);
    // The audio thread rebuilds this list in place; it must never need to grow there.
    modTargets.ensureStorageAllocated (1024);
    presetSearcher = std::make_unique<PresetSearcher> (*this);
    presetSearcher->startTimer (400);

    loadDefaultPreset = true;

    apiAdaptor.addChangeListener (this);
    // The library's answers (a pack's presets, say) may complete what our own answers wait for.
    if (sharedData->library != nullptr)
        sharedData->library->api.addChangeListener (this);
    loadRequest.addChangeListener (this);

    userData = sharedData->userData;
}

void InternalPlugin::stopBackgroundWork()
{
    if (presetSearcher != nullptr)
    {
        presetSearcher->stopTimer();
        presetSearcher->signalThreadShouldExit();
        presetSearcher->stopThread (3000);
    }

    if (contentScanner != nullptr)
    {
        contentScanner->signalThreadShouldExit();
        contentScanner->stopThread (10000);
    }

    // Signalled and waited for, never killed: a killed job could leave state half-written.
    if (plugLoadSave != nullptr)
        plugLoadSave->stopJob (3000);
}

void InternalPlugin::stopListening()
{
    if (! listening)
        return;
    listening = false;

    // The registered parameters outlive us by a moment (the processor base deletes them) and
    // are told of changes from the message thread; their own lock ends a call in progress.
    for (auto* p : getParameters())
        p->removeListener (this);

    // Only while the listeners go: no thread is waited for under this lock.
    const auto mml = lockForUnlisting();
    liveParam.removeChangeListener (this);
    enabledParam.removeChangeListener (this);
    placeholderBeatParam.removeChangeListener (this);
    placeholderSwitchParam.removeChangeListener (this);
    metaTree.removeListener (this);
    stateTree.removeListener (this);
    apiAdaptor.removeChangeListener (this);
    if (sharedData->library != nullptr)
        sharedData->library->api.removeChangeListener (this);
    loadRequest.removeChangeListener (this);
    if (effectsHost != nullptr)
        effectsHost->removeChangeListener (this);
    // A state load deletes players on its own thread while meters of their strips still
    // show: they must see the strips gone before the strips go.
    inNode.detachViews();
    outNode.detachViews();
}

InternalPlugin::UnlistingLock InternalPlugin::lockForUnlisting()
{
    UnlistingLock held;
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return held;
    held.messageThreadLock = std::make_unique<juce::MessageManagerLock> (juce::Thread::getCurrentThread());
    if (held.messageThreadLock->lockWasGained())
        return held;
    held.messageThreadLock.reset();

    auto guard = std::make_unique<juce::ScopedLock> (PlugLoadSave::MessageThreadWait::guard());
    if (PlugLoadSave::MessageThreadWait::isWaiting())
        held.waitGuard = std::move (guard);
    else
    {
        guard.reset();
        held.messageThreadLock = std::make_unique<juce::MessageManagerLock>();
    }
    return held;
}

InternalPlugin::~InternalPlugin()
{
    // Nothing of an instance that goes may reach the host, whichever thread would send it.
    hostLink->close();
    stopBackgroundWork();
    // A job launched but never started, or one still running when the wait above gave up, leaves
    // the flag set: the process's count must not keep it. Such a job's own clear later finds the
    // flag down and counts nothing.
    setLoadJobMayRun (false);

    if (effectsHost != nullptr && ! activePluginWindows.isEmpty())
    {
        // Only the windows of what this instance hosts: other instances' stay open. Windows
        // belong to the message thread; hosts may delete us on another one.
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
        if (mml.lockWasGained())
            for (int i = 0; i < effectsHost->getNumSlots(); ++i)
                if (auto* instance = effectsHost->getPlugin (i))
                    PluginWindow::closeWindowsFor (instance);
    }

    // Calls posted earlier now find no object.
    masterReference.clear();

    stopListening();

    // The web client cuts its own connections and waits for its threads when it goes.

    if (isProductProcessor)
    {
        // Floating pages refer to this instance and keep timers running: hiding them would
        // leave them to outlive it, so they go with it, deleted under the message thread's lock.
        if (! activeSettingsWindows.isEmpty())
        {
            const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
            if (mml.lockWasGained())
                for (auto* window : juce::Array<SettingsWindow*> (activeSettingsWindows))
                    delete window;
        }
        saveSettings();
    }

    // Registered parameters belong to the processor's tree; the array deletes only the rest.
    params.clear();
}

//==============================================================================
const juce::String InternalPlugin::getName() const { return "Plugin"; }

void InternalPlugin::releaseResources()
{
    // Waits for a send in flight on the message thread: once this returns, the host may
    // terminate its controller.
    hostLink->close();
}

void InternalPlugin::tellHostOfDisplayChange (const juce::AudioProcessorListener::ChangeDetails& details)
{
    hostLink->pass ([this, &details] { updateHostDisplay (details); });
}

void InternalPlugin::processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

double InternalPlugin::getTailLengthSeconds() const { return 1.0; }
bool InternalPlugin::acceptsMidi() const { return true; }
bool InternalPlugin::producesMidi() const { return false; }

juce::AudioProcessorEditor* InternalPlugin::createEditor()
{
    return new AP_Editor (createNativeUI(), this);
}

bool InternalPlugin::hasEditor() const { return true; }
int InternalPlugin::getNumPrograms() { return 1; }
int InternalPlugin::getCurrentProgram() { return 0; }
void InternalPlugin::setCurrentProgram (int) {}

const juce::String InternalPlugin::getProgramName (int index)
{
    // Hosts list the one program by this name and show it as the current one.
    if (index != 0)
        return {};
    const auto name = getCurrentPresetName();
    return name.isNotEmpty() ? name : juce::String (untitledProgramName);
}
void InternalPlugin::changeProgramName (int, const juce::String&) {}

void InternalPlugin::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // JUCE's players hand over a play head that lives for one block and then null;
    // keeping the last one would leave a dangling pointer.
    juce::AudioProcessor::setPlayHead (newPlayHead);
}

void InternalPlugin::keepPlayHead (juce::AudioPlayHead* head, std::initializer_list<juce::AudioProcessor*> embedded)
{
    // Null is handed on like any other head: the host's play head may be gone after its block,
    // and a kept pointer would dangle. An embedded effect not built (null) is skipped.
    if (getPlayHead() != head)
        InternalPlugin::setPlayHead (head);
    for (auto* effect : embedded)
        if (effect != nullptr && effect->getPlayHead() != head)
            effect->setPlayHead (head);
}

bool InternalPlugin::isBusesLayoutSupported (const juce::AudioProcessor::BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const int n = in.size(), m = out.size();

    if (n > 2 || m > 2 || in != out)
        return false;
    return n != 0;
}

const juce::String InternalPlugin::getInputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

const juce::String InternalPlugin::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

void InternalPlugin::fillInPluginDescription (juce::PluginDescription& d) const
{
    d.name = d.descriptiveName = d.fileOrIdentifier = getName();
    d.pluginFormatName = "custom";
    d.category = "Native";
    d.manufacturerName = manufacturerName;
    d.version = productVersionText;
    d.uniqueId = pluginType;
    d.lastFileModTime = juce::Time (0);
    d.numInputChannels = getTotalNumInputChannels();
    d.numOutputChannels = getTotalNumOutputChannels();
    d.isInstrument = getTotalNumInputChannels() == 0 || wrapperType == wrapperType_Standalone;
}

//==============================================================================
bool InternalPlugin::loadEffect (std::unique_ptr<juce::PluginDescription> description)
{
    if (auto* chain = getEffectsHost())
        chain->loadEffect (std::move (description));
    return true;
}

void InternalPlugin::uploadAssets (bool) {}

juce::Component* InternalPlugin::getDebugView()
{
    sharedData->debugMode = true;
    return nullptr;
}

void InternalPlugin::loadAudio (juce::File) {}
void InternalPlugin::settingsLoaded (juce::ValueTree) {}
void InternalPlugin::API_InfoFinished (API_Adaptor::Response) {}
void InternalPlugin::API_DownloadFinished (API_Adaptor::Response) {}
void InternalPlugin::loadScene (juce::ValueTree) {}
void InternalPlugin::saveScene (juce::ValueTree) {}
void InternalPlugin::loadSession (juce::ValueTree) {}
void InternalPlugin::saveSession (juce::ValueTree) {}

//==============================================================================
EffectsHost* InternalPlugin::getEffectsHost()
{
    if (effectsHost == nullptr && isProductProcessor)
    {
        effectsHost = std::make_unique<EffectsHost>();
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
        effectsHost->addChangeListener (this);
    }
    return effectsHost.get();
}
