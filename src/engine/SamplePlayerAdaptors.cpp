#include "engine/SamplePlayerAdaptors.h"
#include "engine/SamplePlayer.h"

SamplePlayerMidiAdaptor::SamplePlayerMidiAdaptor (SamplePlayer& owner) : player (owner)
{
    for (auto* p : player.params)
        p->addListener (this);
}

SamplePlayerMidiAdaptor::~SamplePlayerMidiAdaptor()
{
    for (auto* p : player.getParameters())
        p->removeListener (this);
}

bool SamplePlayerMidiAdaptor::clipLoaded() const noexcept { return player.getClipLength() > 0; }

namespace
{
/** The clip holds nothing but silence, as a loop "Add New Loop" made holds its bar: there is
    nothing for a take to stack onto. A clip busy on another thread counts as holding audio.
    Never waits: the host's automation may ask from its audio thread. */
bool holdsOnlySilence (AudioClip& clip) noexcept
{
    const juce::ScopedTryLock al (clip.audioLock);
    if (! al.isLocked())
        return false;
    const int length = clip.bufferLength.load();
    const auto& audio = clip.buffer;
    // In pieces, so that audio is found at its first sound rather than after a whole scan.
    constexpr int piece = 4096;
    for (int start = 0; start < length; start += piece)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (audio.getMagnitude (c, start, juce::jmin (piece, length - start)) != 0.0f)
                return false;
    return true;
}
}   // namespace

void SamplePlayerMidiAdaptor::parameterValueChanged (int parameterIndex, float newValue)
{
    using P = SamplePlayer;

    if (parameterIndex >= P::firstCueParam && parameterIndex < P::firstCueParam + P::numCues)
    {
        // Only a full press: a controller in mid-travel or the release does nothing.
        if (newValue == 1.0f)
            pressCue (parameterIndex - P::firstCueParam);
        return;
    }

    if (parameterIndex >= P::firstClearCueParam && parameterIndex < P::firstClearCueParam + P::numCues)
    {
        if (newValue == 1.0f)
        {
            player.playPoints[(size_t) (parameterIndex - P::firstClearCueParam)] = -1.0f;
            player.sendChangeMessage();
        }
        return;
    }

    switch (parameterIndex)
    {
        case P::recordParam:
            if (clipLoaded() && player.isRecording.load())
            {
                player.triggerStopRecording();
            }
            else if (clipLoaded() && ! holdsOnlySilence (*player.clip))
            {
                // On a loop that holds audio, "Record" overdubs; on silence a take records
                // whole, as on a new loop, rather than replacing its bar at every pass.
                player.param (P::stackParam).updateValue (newValue, false, 0.0);
                player.setStacking (newValue != 0.0f, true);
            }
            else if (player.valueOf (P::recordParam) != 0.0f)
            {
                player.recordNewClip();
            }
            break;

        case P::stackParam:
            player.setStacking (newValue != 0.0f, false);
            break;

        case P::stopParam:
            player.stop();
            break;

        case P::clearParam:
            if (newValue > 0.0f)
            {
                player.param (P::clearParam).setValue (0.0f);
                player.clear();
            }
            break;

        case P::tempoParam:
        case P::pitchParam:
            player.refreshMode();
            break;

        case P::speedParam:
            // "Speed" offsets the rate of a loop that keeps the host's tempo too; the resync a
            // mode refresh makes under "Sync Lock" would set it back to 0 at once, so a fader
            // moving it would only make the rate lurch up and back.
            break;

        case P::measureLengthParam:
            if (newValue != 0.0f && clipLoaded() && ! player.isRecording.load())
                player.setSyncedLength (player.valueOf (P::measureLengthParam));
            break;

        case P::resyncParam:
            if (newValue > 0.0f)
                player.resync();
            else
                player.refreshMode();
            break;

        case P::syncLockParam:
        {
            const bool longClip = player.readHostBar().isLongClip (player.getClipLength());
            if (player.valueOf (P::syncLockParam) != 0.0f && (player.playMode.load() == 0 || longClip))
            {
                player.resync();
                player.refreshState();
            }
            break;
        }

        default:
            break;
    }
}

void SamplePlayerMidiAdaptor::pressCue (int cue)
{
    const int length = player.getClipLength();
    if (length <= 0)
        return;

    auto& point = player.playPoints[(size_t) cue];
    if (point.load() == -1.0f)
    {
        // An emptied cue learns where the player is now; later presses jump there.
        point = juce::jmin (1.0f, player.playPosition.load() / (float) length);
        player.sendChangeMessage();
        return;
    }

    player.play ((int) (point.load() * (float) length));
}
