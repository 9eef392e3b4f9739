// What the player does when its clip, its record helper or its chain reports a change.
#include "engine/SamplePlayer.h"

void SamplePlayer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == recordHelper.get())
    {
        takeFolded();
        return;
    }
    InternalPlugin::changeListenerCallback (source);
}

void SamplePlayer::takeFolded()
{
    // A clear since the take closed has the last word.
    if (! takeClosing.exchange (false))
        return;

    const auto& take = recordHelper->getTake();
    recordBuffer.release();

    if (take.loop || playMode.load() == 0)
    {
        auto setUserValue = [] (MidiParam& p, float v) { p.updateValue (p.toNormalised (v), true, 0.0); };
        setUserValue (param (tempoParam), 1.0f);
        setUserValue (param (pitchParam), 0.0f);
        setUserValue (param (measureLengthParam), (float) juce::jmax (1, take.loopLength / juce::jmax (1, take.barLength)));

        if (take.loop)
        {
            // Where the take's continuation lies in the loop: the place its last bar closed.
            const int overhang = take.recordedLength - take.loopLength;
            const float point = (float) overhang / (float) take.loopLength;
            for (auto* p : loopPointParams)
                p->updateValue (point, true, 0.0);
        }

        setLooping (true);
        finishRequested = false;
        armed = true;
        gateOpen = true;
        launchAtHostPosition = true;
    }
    else
    {
        refreshMode();
    }

    if (stackAfterTake.exchange (false))
        setStacking (true, true);
    sendChangeMessage();
}
