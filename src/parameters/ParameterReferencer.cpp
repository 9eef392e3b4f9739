#include "parameters/ParameterReferencer.h"
#include "framework/globals.h"

#include <cmath>

/** Sends what the value path leaves for the message thread: gesture begin and end, the host
    notification, the paramState update and the change message. Requests only raise flags, so
    the audio thread neither allocates, locks nor posts a message; several requests give one send. */
class MidiParam::MessageThreadDrain : public DeferredNotifier::Client
{
public:
    explicit MessageThreadDrain (MidiParam& p) : param (p) {}
    ~MessageThreadDrain() override { stopDeferredWork(); }

    void requestHostNotification() noexcept
    {
        hostPending.store (true);
        requestDeferredWork();
    }

    void requestStatePublish() noexcept
    {
        statePending.store (true);
        requestDeferredWork();
    }

    void requestChangeMessage() noexcept
    {
        changePending.store (true);
        requestDeferredWork();
    }

    void requestGesture (bool starting) noexcept
    {
        (starting ? gestureBegins : gestureEnds).fetch_add (1);
        requestDeferredWork();
    }

    void handleDeferredWork() override
    {
        // The host's part waits while the host's link is closed: its flags stay up, and the
        // link's reopening asks for this work again.
        if (! param.passToHost ([this] { tellHost(); }))
            publishPendingState();

        if (changePending.exchange (false))
            param.sendChangeMessage();
    }

    /** Asks for the work again, for what waited while the host's link was closed. */
    void resume() noexcept { requestDeferredWork(); }

private:
    void tellHost()
    {
        // Gestures from the audio thread (a learned trigger begins, sets and ends one in a
        // block) reach the host as one balanced gesture around the values of the tick. Ends
        // are read first: every end follows its begin, so equal counts mean none is open.
        const auto ends = gestureEnds.load();
        const auto begins = gestureBegins.load();
        if (begins != beginsHeard && ! hostGestureOpen)
        {
            param.beginChangeGesture();
            hostGestureOpen = true;
        }
        beginsHeard = begins;

        publishPendingState();

        if (hostPending.exchange (false))
            param.sendValueChangedMessageToListeners (param.MidiParam::getValue());

        if (hostGestureOpen && ends == begins)
        {
            param.endChangeGesture();
            hostGestureOpen = false;
        }
    }

    void publishPendingState()
    {
        if (statePending.exchange (false))
            param.publishState();
    }

    MidiParam& param;
    std::atomic<bool> hostPending { false }, statePending { false }, changePending { false };
    std::atomic<juce::uint32> gestureBegins { 0 }, gestureEnds { 0 };
    // Message thread only.
    juce::uint32 beginsHeard = 0;
    bool hostGestureOpen = false;
};

namespace
{
float convertFromNormalised (const juce::NormalisableRange<float>& range, float normalised) noexcept
{
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

float convertToNormalised (const juce::NormalisableRange<float>& range, float userValue) noexcept
{
    if (! (range.end > range.start))
        return 0.0f;
    return range.convertTo0to1 (range.snapToLegalValue (userValue));
}
}   // namespace

MidiParam::MidiParam (juce::String parameterName, juce::NormalisableRange<float> range)
    : RangedAudioParameter (juce::ParameterID { parameterName, 907 }, parameterName),
      valueObject (new ParameterValueObject()),
      drain (std::make_unique<MessageThreadDrain> (*this))
{
    setId (parameterName);

    auto& props = valueObject->unQProps;
    props.fullRange = range;
    props.currentRange = range;

    listenTo (*valueObject);
}

MidiParam::MidiParam (juce::String parameterName, MidiParam& other)
    : RangedAudioParameter (juce::ParameterID { parameterName, 907 }, parameterName),
      valueObject (other.valueObject.get()),
      drain (std::make_unique<MessageThreadDrain> (*this))
{
    if (parameterName.isNotEmpty())
        setId (parameterName);
    else if (other.id.isNotEmpty())
        setId (other.id);
    else
        setId ("invalid");

    linkToParam (&other, true);
}

MidiParam::~MidiParam()
{
    drain.reset();
    stopListeningTo (*valueObject);
    masterReference.clear();
    stopTimer();
}

void MidiParam::listenTo (ParameterValueObject& vo)
{
    vo.add_PVO_Listener (this);
    vo.gesture.addListener (this);
    vo.enabled.addListener (this);
}

void MidiParam::stopListeningTo (ParameterValueObject& vo)
{
    vo.remove_PVO_Listener (this);
    vo.gesture.removeListener (this);
    vo.enabled.removeListener (this);
}

//==============================================================================
juce::String MidiParam::getName (int) const
{
    return MidiLearner::name;
}

float MidiParam::getDefaultValue() const
{
    const auto& vo = *valueObject;
    if (vo.QIndex.load() != 0)
        return vo.beatProps.defaultValue;
    if (vo.pitch_QIndex.load() == 1)
        return vo.unQProps.defaultValue;
    return vo.pitchProps.defaultValue;
}

float MidiParam::getResetValue() const
{
    // The default is kept as a linear place on the full range: the range's skew bends it.
    const float d = juce::jlimit (0.0f, 1.0f, MidiParam::getDefaultValue());
    const float skew = getNormalisableRange().skew;
    if (skew == 1.0f || d == 0.0f)
        return d;
    const float bent = std::pow (d, skew);
    return std::isnan (bent) ? 0.0f : juce::jlimit (0.0f, 1.0f, bent);
}

const juce::NormalisableRange<float>& MidiParam::getNormalisableRange() const
{
    return valueObject->getActiveProps().fullRange;
}

float MidiParam::getValueForText (const juce::String& text) const
{
    return toNormalised ((float) text.getDoubleValue());
}

juce::String MidiParam::getLabel() const { return valueObject->units; }
bool MidiParam::isDiscrete() const { return isBoolean(); }

int MidiParam::getNumSteps() const
{
    return isBoolean() ? 2 : juce::RangedAudioParameter::getNumSteps();
}

bool MidiParam::isBoolean() const
{
    // A press or a switch: whole values on 0..1, or a value a press toggles.
    const auto& range = getNormalisableRange();
    return range.start == 0.0f && range.end == 1.0f && (valueObject->integersOnly.load() || triggerMode.load() == 1);
}

bool MidiParam::isAutomatable() const { return true; }
bool MidiParam::isMetaParameter() const { return metaParameter; }

juce::String MidiParam::getCurrentValueAsText() const
{
    return juce::String (valueObject->value.load(), 2);
}

juce::String MidiParam::getText (float normalisedValue, int) const
{
    return juce::String (convertFromNormalised (getNormalisableRange(), normalisedValue));
}

bool MidiParam::isOrientationInverted() const { return inverted.load(); }

float MidiParam::getValue() const
{
    const float base = valueObject->normalisedBase.load();
    return inverted.load() ? 1.0f - base : base;
}

void MidiParam::setValue (float newValue)
{
    // The host already knows; every other parameter sharing the value must still hear of it,
    // as the loop player's own "Stop" does when the looper's "Stop Current Loop" is set.
    if (newValue != getValue())
        applyValue (newValue, false, true, 0.0);
}

float MidiParam::toNormalised (float userValue) const noexcept
{
    return convertToNormalised (getNormalisableRange(), userValue);
}

//==============================================================================
float MidiParam::toUserUnits (const ParameterValueObject& vo, float normalised) const noexcept
{
    const auto& props = vo.getActiveProps();
    float u = convertFromNormalised (props.fullRange, normalised);
    u = props.currentRange.snapToLegalValue (u);
    u = vo.quantizeValue (u);
    return props.fullRange.snapToLegalValue (u);
}

void MidiParam::updateValue (float normalisedValue, bool notify, double time)
{
    applyValue (normalisedValue, notify, notify, time);
}

void MidiParam::applyValue (float normalisedValue, bool notify, bool tellSharers, double time)
{
    auto& vo = *valueObject;

    lastUpdateMs = juce::Time::getMillisecondCounter();
    lastUpdateInput = normalisedValue;

    const bool isInverted = inverted.load();
    const float n = isInverted ? 1.0f - normalisedValue : normalisedValue;

    const float u = toUserUnits (vo, n);
    const float b = convertToNormalised (vo.getActiveProps().fullRange, u);
    const float old = getValue();

    // Adding and taking away 0.1 in single precision drops the base's last bits, so bases
    // below about 4e-9 become exactly 0 and hosts see clean values.
    volatile float shifted = 0.1f + b;
    vo.normalisedBase = shifted - 0.1f;

    float e = toUserUnits (vo, vo.normalisedBase.load() + vo.modOffset.load());
    if (vo.integersOnly.load())
    {
        // A whole number that came back through a skewed range as 15.99999 is still 16;
        // anything further from a whole number is cut towards zero.
        const float nearest = std::round (e);
        e = std::abs (e - nearest) < 1.0e-4f ? nearest : std::trunc (e);
    }

    vo.lastWriter = this;
    vo.setValue (e, tellSharers);

    if (vo.recordRealTime.load())
        vo.addRealTimePoint (e, (float) time);

    if (DeferredNotifier::isOnMessageThreadOrHasNone())
        publishState();
    else
        drain->requestStatePublish();

    if (notify)
    {
        // Compared as stored, with the bits the shift dropped: a value set again, as a listener
        // does with the value it heard, tells the host nothing, instead of coming back to that
        // listener at every tick of the deferred work.
        if (old != getValue())
            notifyHost();
        announceChange();
    }
}

void MidiParam::publishState()
{
    juce::ValueTree replacement;
    {
        const juce::ScopedLock sl (pendingStateLock);
        std::swap (replacement, pendingState);
    }

    if (replacement.isValid())
        paramState = replacement;

    paramState.setProperty ("value", (double) MidiParam::getValue(), nullptr);
}

void MidiParam::replaceState (juce::ValueTree loadedCopy)
{
    // paramState belongs to the message thread, where controls listen to it.
    if (DeferredNotifier::isOnMessageThreadOrHasNone())
    {
        paramState = loadedCopy;
        return;
    }

    {
        const juce::ScopedLock sl (pendingStateLock);
        pendingState = loadedCopy;
    }
    drain->requestStatePublish();
}

void MidiParam::announceChange()
{
    if (DeferredNotifier::isOnMessageThreadOrHasNone())
        sendChangeMessage();
    else
        drain->requestChangeMessage();
}

void MidiParam::setParamValue (float userValue)
{
    updateValue (toNormalised (userValue), true, 0.0);
}

void MidiParam::notifyHost()
{
    drain->requestHostNotification();
}

void MidiParam::PVO_Changed (ParameterValueObject& object)
{
    auto& vo = *valueObject;
    // The writer has told its own host and listeners already, or, for a host's write, chose
    // not to echo it; every other face of the value tells its own.
    if (&object != &vo || vo.lastWriter.load() == this)
        return;

    float depthSum = 0.0f;
    for (auto depth : vo.mod_scalars)
        depthSum += depth;

    // While modulation depths are set the host would see every modulated step: keep it out.
    if (depthSum == 0.0f && isRegistered())
        notifyHost();

    announceChange();
}

//==============================================================================
void MidiParam::startGesture()
{
    auto& vo = *valueObject;
    if (vo.isGestureOn())
        return;

    if (! DawSupportsSyncAutomation.load() && isRegistered())
        tellHostOfGesture (true);

    vo.setGesture (true);
}

void MidiParam::endGesture()
{
    auto& vo = *valueObject;
    if (! vo.isGestureOn())
        return;

    if (! DawSupportsSyncAutomation.load() && isRegistered())
        tellHostOfGesture (false);

    vo.setGesture (false);
}

void MidiParam::tellHostOfGesture (bool starting)
{
    // The host and the processor's gesture listeners are told under juce's listener lock,
    // which the message thread holds while it notifies: never from the audio thread.
    if (! DeferredNotifier::isOnMessageThreadOrHasNone() || ! sendGestureToHost (starting))
        drain->requestGesture (starting);
}

bool MidiParam::sendGestureToHost (bool starting)
{
    return passToHost ([this, starting] {
        if (starting)
            beginChangeGesture();
        else
            endChangeGesture();
    });
}

void MidiParam::attachHostLink (std::shared_ptr<HostLink> link)
{
    hostLink = std::move (link);
}

void MidiParam::resumeHostWork() noexcept
{
    drain->resume();
}

void MidiParam::handOnPendingChange()
{
    JUCE_ASSERT_MESSAGE_THREAD
    drain->handleDeferredWork();
}

void MidiParam::valueChanged (juce::Value& changedValue)
{
    auto& vo = *valueObject;

    if (changedValue.refersToSameSourceAs (vo.gesture))
    {
        if (! isRegistered() || ! DawSupportsSyncAutomation.load())
            return;

        juce::WeakReference<MidiParam> safeThis (this);
        juce::MessageManager::callAsync ([safeThis] {
            auto* param = safeThis.get();
            if (param == nullptr)
                return;

            if (! param->valueObject->isGestureOn())
                param->startTimer (10);
            else if (! param->sendGestureToHost (true))
                param->drain->requestGesture (true);
        });
    }
    else if (changedValue.refersToSameSourceAs (vo.enabled))
    {
        sendChangeMessage();
    }
}

void MidiParam::timerCallback()
{
    if (juce::Time::getMillisecondCounter() - lastUpdateMs.load() >= 100)
    {
        if (! sendGestureToHost (false))
            drain->requestGesture (false);
        stopTimer();
    }
}

//==============================================================================
void MidiParam::onMidiMatched (float value, double time)
{
    switch (triggerMode.load())
    {
        case 1:   // toggle: a press flips the parameter, the release is ignored
        {
            if (value == 0.0f)
                return;
            const float current = valueObject->value.load();
            value = (current < 0.5f || std::isnan (current)) ? 1.0f : 0.0f;
            break;
        }
        case 2:   // momentary: stays down while any learned trigger is still held
            if (value == 0.0f && anyEntryLastValueIs (1.0f))
                return;
            break;
        default:
            break;
    }

    startGesture();
    updateValue (value, true, time);
    endGesture();
}

int MidiParam::getMidiValue()
{
    return (int) (getValue() * 127.0f);
}
