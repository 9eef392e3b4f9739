// What the player does when its clip, its record helper, the library's web client, its chain or
// its asset record reports a change. Message thread (a state load may change the asset record
// on its own thread while it holds the message-manager lock).
#include "engine/SamplePlayer.h"
#include "effectshost/EffectsHost.h"
#include "library/LibraryManager.h"
#include "ui/style/MessageWindows.h"

void SamplePlayer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    InternalPlugin::changeListenerCallback (source);

    if (source == recordHelper.get())
        takeFolded();
    else if (source == clip.get())
        clipRead();
    else if (source != nullptr && source == libraryClient())
        fetchFullAudioForPreview();
    else if (effectsHost != nullptr && source == effectsHost.get())
        sendChangeMessage();
}

API_Adaptor* SamplePlayer::libraryClient() const
{
    return sharedData->library != nullptr ? &sharedData->library->api : nullptr;
}

void SamplePlayer::takeFolded()
{
    // A clear since the take closed has the last word.
    if (! takeClosing.exchange (false))
        return;

    const auto& take = recordHelper->getTake();
    releaseTakeBuffer();

    if (take.loop || playMode.load() == 0)
    {
        param (tempoParam).setParamValue (1.0f);
        param (pitchParam).setParamValue (0.0f);
        param (measureLengthParam).setParamValue ((float) juce::jmax (1, take.loopLength / juce::jmax (1, take.barLength)));

        if (take.loop)
        {
            // Where the take's continuation lies in the loop: the place its last bar closed.
            const float point = (float) take.continuation() / (float) take.loopLength;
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

void SamplePlayer::finishSettledTake()
{
    // The take is the clip now; its record buffer goes unless a new take is already readied.
    // The views' levels are read from a copy made from the take, as the loop that plays (and
    // may already be stacked onto) is the audio thread's to write.
    if (! isRecording.load() && ! recordStartPending.load())
    {
        juce::AudioBuffer<float> copy;
        if (AudioClip::allocateSilence (copy, assemblyTake.loopLength))
        {
            LoopRecordHelper::assemble (recordBuffer, assemblyTake, copy);
            const juce::ScopedLock sl (clip->lock);
            clip->buildCachedArray (clip->cacheResolution > 0.0f ? clip->cacheResolution : 512.0f, copy);
        }
        releaseTakeBuffer();
    }
    for (auto* p : loopPointParams)
        p->updateValue (p->getValue(), true, 0.0);
    if (stackAfterTake.exchange (false))
        setStacking (true, true);
    sendChangeMessage();
}

void SamplePlayer::clipRead()
{
    // A take in progress, a read still running or a clip without audio or file: the next
    // message after the read repeats this.
    if (isRecording.load() || clip->isLoading.load())
        return;
    if (clip->isThreadRunning())
    {
        // The reader's last message can arrive before its thread has ended, and no message
        // follows it: look again shortly.
        juce::WeakReference<SamplePlayer> self (this);
        juce::Timer::callAfterDelay (5, [self] {
            if (auto* player = self.get())
                player->clipRead();
        });
        return;
    }
    if (const auto problem = clip->takeLoadProblem(); problem.isNotEmpty())
        displayMessageWindow (problem);
    const int length = clip->getNumSamples();
    if (length <= 0 || ! clip->getFile().existsAsFile())
        return;

    createBasicMetaData();

    // A recording already knows its bars; only audio from elsewhere has its length guessed.
    if (playMode.load() == 0 && ! clip->ownRecording.load())
    {
        const double rate = (double) (int) readHostBar().sampleRate;
        param (measureLengthParam).setParamValue ((float) estimateBars ((double) length / rate));
        loopPointParams[0]->setParamValue (0.0f);
        loopPointParams[1]->setParamValue (1.0f);
    }

    if (auto* library = sharedData->library.get())
        if (const auto item = library->getItemWithPath (clip->getFile().getFullPathName()); item.isValid())
            addAssetMetaData (item);

    refreshAssetMeta (false);

    const double sharedRate = sharedData->currentSampleRate.load();
    if ((double) length > 60.0 * sharedRate)
        param (syncLockParam).setParamValue (0.0f);
    else if (playMode.load() == 0)
        param (syncLockParam).setParamValue (1.0f);
    refreshMode();
    sendChangeMessage();
}

void SamplePlayer::fetchFullAudioForPreview()
{
    if (isRecording.load() || clip->isThreadRunning())
        return;

    const auto file = clip->getFile();
    if (! file.existsAsFile() || ! file.getFileNameWithoutExtension().endsWith ("_p"))
        return;

    // Without an id the service cannot name the full audio.
    if (const int id = getAssetId(); id != -1)
        apiAdaptor.downloadAudio (id, {});
}

void SamplePlayer::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    InternalPlugin::valueTreePropertyChanged (tree, property);

    if (tree != metaTree.getChildWithName ("asset") || ! tree.isValid())
        return;
    if ((int) tree.getProperty ("id", -1) == -1 || isRecording.load())
        return;

    const bool hasAudio = clip->getFile().existsAsFile() || (clip->getNumSamples() > 0 && ! clip->isLoading.load());
    if (! clip->isThreadRunning() && hasAudio)
        return;

    if (! isLoading())
        bringInAsset();
}

void SamplePlayer::bringInAsset()
{
    if (const auto file = getAssetFile(); file.existsAsFile())
        loadAudio (file);
    else
        apiAdaptor.download (getAssetURL());
}

void SamplePlayer::valueTreeRedirected (juce::ValueTree&)
{
    sendChangeMessage();
    metaTree.getOrCreateChildWithName ("asset", nullptr);
}
