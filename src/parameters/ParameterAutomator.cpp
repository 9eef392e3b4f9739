/*
 * Implements the empty modulator and the services its subclasses build on. The audio thread sends
 * outputs through pushOutput into a queue, which getLatestData drains on the message thread into a
 * ring of 70 values. Work for the message thread is posted together with a shared guard, so it is
 * skipped once the modulator is gone.
 */
#include "parameters/ParameterAutomator.h"
#include "ui/style/IconPaths.h"

std::atomic<int> AutoMod::modIndex { 0 };

namespace
{
// The "Range" switch draws a unipolar axis with a plus, or a bipolar axis with plus and minus.
juce::Path makeRangeIcon (bool bipolar)
{
    juce::Path p;
    // Both shapes fill a 16 by 20 box with y pointing down, so the bipolar axis sits halfway at y
    // 10 and the unipolar one at the bottom, y 20.
    if (bipolar)
    {
        p.startNewSubPath (0.0f, 0.0f);
        p.lineTo (0.0f, 20.0f);
        p.startNewSubPath (0.0f, 10.0f);
        p.lineTo (16.0f, 10.0f);
        p.startNewSubPath (7.0f, 3.0f);
        p.lineTo (13.0f, 3.0f);
        p.startNewSubPath (10.0f, 0.0f);
        p.lineTo (10.0f, 6.0f);
        p.startNewSubPath (6.0f, 16.0f);
        p.lineTo (14.0f, 16.0f);
    }
    else
    {
        p.startNewSubPath (0.0f, 0.0f);
        p.lineTo (0.0f, 20.0f);
        p.lineTo (16.0f, 20.0f);
        p.startNewSubPath (6.0f, 8.0f);
        p.lineTo (14.0f, 8.0f);
        p.startNewSubPath (10.0f, 4.0f);
        p.lineTo (10.0f, 12.0f);
    }
    return p;
}

void makeSwitch (MidiParam& param, float initial)
{
    auto* vo = param.getValueObject();
    // The three quantisation modes get the same range and default, so the switch runs from 0 to 1
    // whichever is active.
    for (auto type : { unquantized, beatQuantized, pitchQuantized })
    {
        auto& props = vo->getProps (type);
        props.fullRange = juce::NormalisableRange<float> (0.0f, 1.0f);
        props.currentRange = props.fullRange;
        props.defaultValue = initial;
    }
    // Must precede setValue, which reads it to make the value whole; with the 0 to 1 range it also
    // makes isBoolean true.
    vo->integersOnly = true;
    param.setValue (initial);
}
}   // namespace

AutoMod::AutoMod()
{
    const int index = ++modIndex;

    // Successive modulators step round the colour wheel by a tenth of a turn.
    colour = juce::Colours::yellow.withSaturation (0.9f).withAlpha (1.0f).withBrightness (0.9f).withRotatedHue ((float) index * 0.1f);

    makeSwitch (sync, 0.0f);
    sync.getValueObject()->setColor (juce::Colours::gold, false);

    makeSwitch (range, 1.0f);
    auto* rangeObject = range.getValueObject();
    rangeObject->setColor (juce::Colours::darkgrey, true);
    rangeObject->icon = makeRangeIcon (false);
    rangeObject->onIcon = makeRangeIcon (true);

    outputHistory.insertMultiple (0, 0.0f, historyLength);
    outputQueue.setTotalSize (queueLength);
}

AutoMod::~AutoMod()
{
    // A subclass's members are already destroyed by now, so subclasses must detach in their own
    // destructors; this second call then changes nothing.
    detachRegistrations();
}

void AutoMod::processAutomation (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

void AutoMod::loadScene (juce::ValueTree)
{
}

void AutoMod::saveScene (juce::ValueTree)
{
}

juce::Path AutoMod::getIcon() const
{
    switch (modType.load())
    {
        case plainMod: return IconPaths::plus();
        case lfoMod: return IconPaths::lfo();
        case envelopeFollowerMod: return IconPaths::envFollower();
        case adsrMod: return IconPaths::adsr();
        case sequencerMod: return IconPaths::stepSeq();
        case metaMod: return IconPaths::power();
        default: return {};
    }
}

bool AutoMod::isSynced() const
{
    // Reads the base value, so modulation of the switch itself does not count.
    return sync.getValue() != 0.0f;
}

bool AutoMod::isBipolar() const
{
    return range.getValue() != 0.0f;
}

void AutoMod::pushOutput() noexcept
{
    const float value = output.load();
    outputQueue.writeTo (&value, 1);
}

juce::Array<float> AutoMod::getLatestData()
{
    // Fewer than three waiting outputs stay queued, and the previous history is returned again.
    if (outputQueue.getNumReady() >= 3)
    {
        const int moved = outputQueue.readToArray (outputHistory, historyWritePos);
        // The write position is also the oldest entry: 3 values written from 68 fill 68, 69 and 0,
        // and reading then starts at 1.
        historyWritePos = (historyWritePos + moved) % historyLength;
    }

    juce::Array<float> latest;
    latest.ensureStorageAllocated (historyLength);
    for (int i = 0; i < historyLength; ++i)
        latest.add (outputHistory[(historyWritePos + i) % historyLength]);
    return latest;
}

juce::AudioPlayHead::PositionInfo AutoMod::updatePlayHead (int numSamples)
{
    if (isSynced())
        playHead.updateFromDAW (&sharedData->playHead);
    else
        playHead.moveMarkers (numSamples, (float) getSharedSampleRate());

    return playHead.getPositionInfo();
}

double AutoMod::getSharedSampleRate() const
{
    return sharedData->currentSampleRate.load();
}

void AutoMod::registerOnMessageThread (std::function<void()> registration)
{
    // The callback carries its own shared pointer to the guard, so the lock and flag outlive the
    // modulator and can still be checked after its destruction.
    auto guard = registrationGuard;
    juce::MessageManager::callAsync ([guard, registration = std::move (registration)] {
        // The modulator may be destroyed on a load-save thread while this runs: the guard's
        // lock makes its destructor wait for the registration, or the registration skip.
        const juce::ScopedLock sl (guard->lock);
        if (guard->alive)
            registration();
    });
}

void AutoMod::detachRegistrations()
{
    // Clearing the flag under the callback's lock leaves no gap between its check and its run.
    const juce::ScopedLock sl (registrationGuard->lock);
    registrationGuard->alive = false;
}
