// The processor as a listener: its own load request, the "Live" switch, its chain, and the
// state and parameter trees it watches.
#include "framework/InternalPlugin.h"
#include "effectshost/EffectsHost.h"
#include "framework/PlugLoadSave.h"
#include "library/LibraryManager.h"

void InternalPlugin::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &loadRequest)
    {
        stateLoadPending = false;
        StateOrigin origin;
        const auto tree = getStateTree (origin);
        plugLoadSave->startJob (PlugLoadSave::applyStateJob, tree, origin);
    }
    else if (source == &apiAdaptor)
    {
        APIAdaptorFinished();
    }
    else if (sharedData->library != nullptr && source == &sharedData->library->api)
    {
        // The library's client answers every plug-in of the process: only a merge that
        // changes this one tells its listeners, and it does so itself.
        APIAdaptorFinished();
        return;
    }
    else if (source == &liveParam)
    {
        applyLiveSwitch();
    }
    else if (effectsHost != nullptr && source == effectsHost.get())
    {
        // The host's own play head lives for one block only; nested effects follow ours.
        effectsHost->setPlayHead (&sharedData->playHead);
    }

    sendChangeMessage();
}

void InternalPlugin::applyLiveSwitch()
{
    const float v = liveParam.getValueObject()->value.load();
    const bool live = std::isnan (v) || v != 0.0f;

    enabledParam.getValueObject()->setColor (live ? juce::Colours::lightblue : juce::Colours::gold, false);
    if (liveParam.getValue() != (live ? 1.0f : 0.0f))
        liveParam.updateValue (live ? 1.0f : 0.0f, false, 0.0);
    enabledParam.midiButtonMode = live ? 2 : 1;

    auto& props = enabledParam.getValueObject()->getActiveProps();
    props.fullRange = juce::NormalisableRange<float> (0.0f, 1.0f);
    props.currentRange = juce::NormalisableRange<float> (0.0f, 1.0f);
    enabledParam.setRange (0.0f, 1.0f);
    enabledParam.getValueObject()->integersOnly = true;
}

void InternalPlugin::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    const auto state = getStateTree();
    if (state != presetTree)
        if (! state.isValid() || ! presetTree.isValid() || ! state.isEquivalentTo (presetTree))
            return;

    if (isLoading() || isSaving())
        return;

    for (int i = 0; i < getNumParams(); ++i)
    {
        auto* p = getControlParameter (i);
        if (p != nullptr && tree == p->paramState && ! p->isMetaParameter())
        {
            if (metaTree.isValid())
                sendChangeMessage();
            return;
        }
    }
}

void InternalPlugin::valueTreeRedirected (juce::ValueTree&) { sendChangeMessage(); }
void InternalPlugin::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { sendChangeMessage(); }
void InternalPlugin::valueTreeParentChanged (juce::ValueTree&) { sendChangeMessage(); }
void InternalPlugin::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) {}
void InternalPlugin::valueTreeChildOrderChanged (juce::ValueTree&, int, int) {}

void InternalPlugin::valueChanged (juce::Value&) {}
