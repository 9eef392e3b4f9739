/*
 * Hands the plug-in's parameters to the processor and reacts when a control is touched. Gestures
 * reported through the listener set up at registration feed a small list of held parameters, which
 * drives the enable switch while the live parameter is on. While automation is recorded, a touch
 * also finds or makes a sequencer modulator for that parameter, directly or by way of a request
 * from another thread. The rest builds display names for parameters of hosted effects and tracks,
 * in shared data, which effects chain has the focus.
 */
#include "framework/InternalPlugin.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginReferencer.h"
#include "framework/AudioThreadRequests.h"
#include "parameters/SeqAutomator.h"

namespace
{
// Set by the first registration that may ask for the user's profile; never cleared.
std::atomic<bool> refreshingUserData { false };
}   // namespace

//==============================================================================
void InternalPlugin::initParams()
{
    for (int i = 0; i < getNumParams(); ++i)
    {
        auto* p = getControlParameter (i);
        // Skipping registered parameters lets this run again later without giving the processor
        // one it already owns.
        if (p == nullptr || p->isRegistered())
            continue;

        // From here on the processor's parameter tree owns it. AudioPluginInstance hides
        // addParameter for hosted wrappers; our own parameters are plain ranged ones.
        params.releaseOwnership (p);
        juce::AudioProcessor::addParameter (p);
        p->addListener (this);
        p->attachHostLink (hostLink);
    }

    const auto email = sharedData->getEmail();
    if (email == MySharedData::noAccountEmail)
        return;
    // The exchange reads and sets the flag in one step, so instances registering at the same
    // moment cannot both get past it.
    if (refreshingUserData.exchange (true))
        return;
    if (email.isEmpty() || sharedData->userData.hasProperty ("userId"))
        return;
    apiAdaptor.get_TW_UserInfo (email, false);
}

void InternalPlugin::parameterValueChanged (int, float) {}

void InternalPlugin::parameterGestureChanged (int index, bool gestureIsStarting)
{
    auto* param = getControlParameter (index);

    // A proxy of the enable switch is what this rule itself moves: its gestures are not touches.
    if (param != nullptr && param->getValueObject() == enabledParam.getValueObject())
        return;

    bool anyTouched = false;
    {
        const juce::SpinLock::ScopedLockType sl (touchedLock);
        const auto begin = touchedParams.begin();
        const auto end = begin + numTouchedParams;
        const auto found = std::find (begin, end, index);

        // Only the first numTouchedParams entries count. A repeated start is stored once, and a
        // start that finds the list full is dropped, so its end finds nothing. An end moves the
        // last entry into the gap: with 4, 7, 9 held, releasing 4 leaves 9, 7.
        if (gestureIsStarting && found == end && numTouchedParams < maxTouchedParams)
            touchedParams[(size_t) numTouchedParams++] = index;
        else if (! gestureIsStarting && found != end)
            *found = touchedParams[(size_t) --numTouchedParams];

        anyTouched = numTouchedParams > 0;
    }

    if (gestureIsStarting && recordingAutomation && param != nullptr && ! param->isMetaParameter())
    {
        // Making a sequencer allocates: a touch from the audio thread (a learned controller) is
        // recorded from the message thread instead.
        if (juce::MessageManager::existsAndIsCurrentThread())
            recordGesture (index);
        else
            audioThreadRequests->postRecording (index);
    }

    // With two controls held, the first touch switches on, releasing one changes nothing, and
    // releasing the second switches off.
    if (liveParam.getValue() == 1.0f)
    {
        const bool enabledOn = enabledParam.getValue() != 0.0f;
        if (anyTouched != enabledOn)
        {
            enabledParam.startGesture();
            enabledParam.updateValue (anyTouched ? 1.0f : 0.0f, true, 0.0);
            enabledParam.endGesture();
        }
    }
}

void InternalPlugin::recordGesture (int index)
{
    auto* param = getControlParameter (index);
    // Checked again because a posted request can arrive after recording has stopped.
    if (param == nullptr || ! recordingAutomation || param->isMetaParameter())
        return;

    auto mod = getOrCreateModFor (AutoMod::sequencerMod, param);
    auto* seq = dynamic_cast<SeqAutomator*> (mod.get());
    if (seq == nullptr)
        return;

    seq->length.setParamValue (AutoMod::valueOf (placeholderBeatParam));
    seq->sync.setParamValue (AutoMod::valueOf (placeholderSwitchParam));
    seq->startRecording (param);

    // An idle sequencer is handed back with this parameter's depth still at 0, so its slot is
    // looked up and the depth set here.
    for (int k = 0; k < mods.size(); ++k)
    {
        if (mods.getMod (k).get() == seq)
        {
            param->getValueObject()->mod_scalars.set (k, 1.0f);
            break;
        }
    }
}

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
const juce::String InternalPlugin::getParameterName (int index)
{
    auto* param = getControlParameter (index);
    if (param == nullptr)
        return {};

    auto result = param->getName (1024);
    if (effectsHost == nullptr)
        return result;

    // A parameter "Mix" found in a slot hosting "Delay" becomes "(Delay) Mix".
    for (int k = 0; k < 4 && k < effectsHost->getNumSlots(); ++k)
    {
        auto* hosted = effectsHost->getPlugin (k);
        auto slot = effectsHost->getSlot (k);
        if (hosted == nullptr || slot == nullptr)
            continue;
        for (int i = 0; i < slot->getNumParams(); ++i)
            if (slot->getControlParameter (i) == param)
                result = "(" + hosted->getName() + ") " + result;
    }
    return result;
}
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

void InternalPlugin::focus()
{
    auto* chain = getEffectsHost();
    if (sharedData->focusedEffectsHost.get() == chain)
        return;
    sharedData->focusedEffectsHost = chain;
    sendChangeMessage();
}

bool InternalPlugin::isFocused()
{
    return sharedData->focusedEffectsHost.get() == getEffectsHost();
}
