// The block callback every internal processor shares: strips, working and dry copies,
// the subclass's processing, dry/wet, the loading crossfade, the effects chain and,
// on the product processor, the default preset, play head, soft clip and MIDI out.
#include "framework/InternalPlugin.h"
#include "framework/KnobGlide.h"
#include "effectshost/EffectsHost.h"
#include "framework/AudioThreadRequests.h"
#include "framework/DryWetMix.h"
#include "framework/globals.h"
#include "library/AudioPlayer.h"

namespace
{
// MIDI storage reserved per block so that copying the host's events does not allocate.
constexpr int reservedMidiBytes = 8192;
}   // namespace

//==============================================================================
void InternalPlugin::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (getCallbackLock());
    const int block = juce::jmax (1, maximumExpectedSamplesPerBlock);

    // Below 44.1 kHz every internal processor runs as if at 44.1 kHz.
    const double r = juce::jmax (44100.0, sampleRate);
    currentSampleRate = (float) r;

    preparedChannels = juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels());
    preparedBlockSize = block;
    workBuffer.setSize (preparedChannels, block, false, true, false);
    dryBuffer.setSize (preparedChannels, block, false, true, false);
    for (auto* m : { &blockMidi, &pieceMidi, &pieceMidiOut, &learnerEvent })
        m->ensureSize (reservedMidiBytes);

    setRateAndBufferSizeDetails (r, block);

    // "Mix" and "Enabled" glide for a fixed time, as long as the loading fade: across one block
    // they clicked at the small blocks of a low-latency host. The first block still ramps across
    // itself from where the share was (fully dry, for a new processor), as it always has.
    KnobGlide::holdForFirstBlock (mixSmoother, (int) (currentSampleRate / 100.0f), mixGlideLength);

    // Every start of playback fades from the dry input to the processed signal over 10 ms.
    loadingFade.reset ((int) (currentSampleRate / 100.0f));
    loadingFade.setCurrentAndTargetValue (-100.0f);
    loadingFadeState.prepare ((int) (currentSampleRate / 100.0f), currentSampleRate);

    if (isProductProcessor)
    {
        if (juce::PluginHostType().isBitwigStudio())
            DawSupportsSyncAutomation = true;

        sharedData->currentSampleRate = r;
        sharedData->currentBlockSize = block;
        if (auto* preview = sharedData->getPreviewPlayer())
            preview->prepareToPlay (block, r);
    }

    if (auto* chain = getEffectsHost())
        chain->prepareToPlay (r, block, preparedChannels);

    prepareToPlay_internal (r, block);

    // What waited for the host while the processor was out of play is sent now.
    hostLink->reopen();
    for (auto* p : getParameters())
        if (auto* param = dynamic_cast<MidiParam*> (p))
            param->resumeHostWork();
}

//==============================================================================
void InternalPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (sharedData->noAudioProcessing)
    {
        midi.clear();
        buffer.clear();
        return;
    }

    const juce::ScopedNoDenormals noDenormals;

    if (getSampleRate() <= 0.0 || preparedBlockSize <= 0)
        return;

    const int n = buffer.getNumSamples();
    if (n <= preparedBlockSize)
    {
        processPiece (buffer, midi, 0);
        return;
    }

    // A host block longer than promised is processed in prepared-size pieces, so no
    // buffer grows on the audio thread; the pieces' MIDI is put back in host time.
    pieceMidiOut.clear();
    const int numChannels = juce::jmin (buffer.getNumChannels(), 32);
    for (int start = 0; start < n; start += preparedBlockSize)
    {
        const int len = juce::jmin (preparedBlockSize, n - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numChannels, start, len);
        pieceMidi.clear();
        pieceMidi.addEvents (midi, start, len, -start);
        processPiece (piece, pieceMidi, start);
        pieceMidiOut.addEvents (pieceMidi, 0, len, start);
    }

    if (isProductProcessor)
    {
        midi.clear();
        midi.addEvents (pieceMidiOut, 0, n, 0);
    }
}

void InternalPlugin::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int hostOffset) noexcept
{
    inNode.processAudio (buffer);

    const int n = buffer.getNumSamples();
    const int numWork = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const bool inPlace = canWorkInPlace (buffer, numWork);
    if (inPlace)
    {
        hostView.setDataToReferTo (buffer.getArrayOfWritePointers(), numWork, n);
        workTarget = &hostView;
    }
    else
    {
        workTarget = &workBuffer;
        copyIntoWorkBuffer (buffer, numWork);
    }

    if (n == 0 || numWork == 0)
        return;

    // The load is sampled, not tracked: one block in cpuLoadInterval pays for the clock reads.
    const bool timed = n > 64 && --blocksUntilTimed <= 0;
    const auto startTicks = timed ? juce::Time::getHighResolutionTicks() : 0;

    if (isProductProcessor)
        followTransport (n, hostOffset);

    // Read once, for the modulators and the fade alike: the dry copy is skipped only when this
    // block's fade and mix leave it unheard.
    const bool loading = isLoading();

    blockMidi.clear();
    blockMidi.addEvents (midi, 0, -1, 0);
    processMods (work(), blockMidi, loading);

    blockWet = wetTarget();
    if (needsDryCopy (loading))
        dryBuffer.makeCopyOf (work(), true);
    runSubclassOrDry (midi, n, loading);
    applyLoadingFade (n);

    if (effectsHost != nullptr)
        effectsHost->processBlock (work(), midi);

    outNode.processAudio (work());

    if (isProductProcessor)
        limitAndSendMidi (midi, n);

    if (timed)
    {
        blocksUntilTimed = cpuLoadInterval;
        measureCpuLoad (startTicks, n);
    }
    if (inPlace)
        keepClearMark();
    else
        copyToHostChannels (buffer, numWork);
}

void InternalPlugin::startSettled() noexcept
{
    inNode.startAtTargets();
    mixSmoother.setCurrentAndTargetValue (wetTarget());
}

float InternalPlugin::bypassInputGain (int) const noexcept
{
    return 1.0f;
}

void InternalPlugin::keepClearMark() noexcept
{
    // A later block copied from a host block marked clear keeps workBuffer's mark, as if this
    // block had been worked on there: effects that skip cleared input must see the same mark.
    if (hostView.hasBeenCleared())
    {
        if (! workBuffer.hasBeenCleared())
            workBuffer.clear();
    }
    else
    {
        workBuffer.setNotClear();
    }
}

bool InternalPlugin::canWorkInPlace (const juce::AudioBuffer<float>& buffer, int numWork) noexcept
{
    // The host's own stereo pair is the working pair: copying it in and writing it back would
    // be identities. Other shapes keep the copy; so does a host block marked clear, whose mark
    // the copy carries to the effects, and a pair sharing memory, which the copy keeps apart.
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() != 2 || numWork != 2 || n == 0 || buffer.hasBeenCleared())
        return false;
    const float* a = buffer.getReadPointer (0);
    const float* b = buffer.getReadPointer (1);
    return b + n <= a || a + n <= b;
}

void InternalPlugin::copyIntoWorkBuffer (const juce::AudioBuffer<float>& buffer, int numWork) noexcept
{
    const int n = buffer.getNumSamples();
    workBuffer.setSize (numWork, n, false, false, true);
    for (int c = 0; c < numWork; ++c)
        workBuffer.copyFrom (c, 0, buffer, c, 0, n);
}

void InternalPlugin::followTransport (int numSamples, int hostOffset) noexcept
{
    postDefaultPresetLoadIfDue();

    // The host's play head gives one position for its whole block; each piece of it is at its
    // own offset from there. A host with no beat position leaves the product on its own clock.
    // The message thread flips the switch when "Sync to DAW" moves: an atomic load, as its store is.
    if (__atomic_load_n (&followHostTransport, __ATOMIC_RELAXED))
        sharedData->playHead.updateFromDAW (getPlayHead(), numSamples, getSampleRate(), hostOffset, this);
    else
        sharedData->playHead.keepOwnTime (getPlayHead(), numSamples, getSampleRate(), hostOffset, this);
}

bool InternalPlugin::needsDryCopy (bool loading) const noexcept
{
    // Effects that read the dry copy themselves do so only while a fade or the mix would hear it.
    // A mix nobody applies hears nothing; its smoother never moves from where it started.
    if (loading || loadingFade.getCurrentValue() != 0.0f)
        return true;
    if (! (usesBaseMix || isProductProcessor || mixedByOwner))
        return false;
    return blockWet != 1.0f || mixSmoother.getCurrentValue() != 1.0f;
}

float InternalPlugin::wetTarget() const noexcept
{
    // "Enabled" glides here as "Mix" does, over the loading fade's time: no step, in a slot or not.
    return enabledParam.getValueObject()->value.load() != 0.0f ? mixParam.getValueObject()->value.load() / 100.0f : 0.0f;
}

void InternalPlugin::runSubclassOrDry (const juce::MidiBuffer& midi, int numSamples, bool loading) noexcept
{
    if (loading)
    {
        loadingFade.setTargetValue (-100.0f);
        // Until the fade is down the worker writes nothing: the block plays on as usual, so the
        // fade fades out what was heard. Silenced first, it would be cut at one sample.
        if (loadingFade.getCurrentValue() > -100.0f && loadingFadeState.beginProcessing())
        {
            runSubclass (midi, numSamples);
            loadingFadeState.endProcessing();
            return;
        }
        processWhileLoading (work());
        if (! work().hasBeenCleared())
            work().clear();
        return;
    }

    loadingFade.setTargetValue (0.0f);
    runSubclass (midi, numSamples);
}

void InternalPlugin::runSubclass (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    blockMidi.clear();
    blockMidi.addEvents (midi, 0, -1, 0);

    processBlock_internal (work(), blockMidi);

    if (usesBaseMix || isProductProcessor)
        mixDryInto (work(), false);

    if (isProductProcessor)
        if (auto* preview = sharedData->getPreviewPlayer())
            preview->getNextAudioBlock (juce::AudioSourceChannelInfo (&work(), 0, numSamples), this);
}

void InternalPlugin::limitAndSendMidi (juce::MidiBuffer& midi, int numSamples) noexcept
{
    for (int c = 0; c < work().getNumChannels(); ++c)
    {
        auto* data = work().getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            data[i] = softClip (data[i]);
    }

    midi.clear();
    midi.addEvents (blockMidi, 0, numSamples, 0);
    followMidiLevel (midiLevels[1], midi);
}

void InternalPlugin::measureCpuLoad (juce::int64 startTicks, int numSamples) noexcept
{
    const auto endTicks = juce::Time::getHighResolutionTicks();
    if (numSamples > 64 && getSampleRate() > 0.0)
        cpuLoad.store ((float) (juce::Time::highResolutionTicksToSeconds (endTicks - startTicks) / ((double) numSamples / getSampleRate())));
}

void InternalPlugin::copyToHostChannels (juce::AudioBuffer<float>& buffer, int numWork) noexcept
{
    // Host channel i takes working channel i mod 2: extra host channels repeat the pair.
    const int pair = juce::jmin (2, numWork);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, workBuffer, c % pair, 0, buffer.getNumSamples());
}

//==============================================================================
void InternalPlugin::applyLoadingFade (int n) noexcept
{
    const float g0 = loadingFadeGain.get (loadingFade.getCurrentValue(), AudioNode::decibelsToGain);
    loadingFade.skip (n);
    const float g1 = loadingFadeGain.get (loadingFade.getCurrentValue(), AudioNode::decibelsToGain);
    // The load-save worker writes state only once the processed signal is faded out.
    loadingFadeState.blockDone (loadingFade.getCurrentValue() <= -100.0f, n, currentSampleRate);

    mixWithDry (work(), dryBuffer, n, g0, g1, { bypassInputGain (0), bypassInputGain (1) });
}

void InternalPlugin::mixToBuffer (juce::AudioBuffer<float>& buffer) noexcept
{
    mixDryInto (buffer, isLoading());
}

void InternalPlugin::mixDryInto (juce::AudioBuffer<float>& buffer, bool loading) noexcept
{
    if (loading || isSaving() || dryBuffer.getNumChannels() == 0)
        return;

    const float w = blockWet;

    const int n = juce::jmin (buffer.getNumSamples(), dryBuffer.getNumSamples());
    const auto [c0, c1] = KnobGlide::step (mixSmoother, w, n);
    KnobGlide::firstBlockDone (mixSmoother, mixGlideLength);
    mixWithDry (buffer, dryBuffer, n, c0, c1);
}

float InternalPlugin::softClip (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 1.0f)
        return x;

    // NaN fails every comparison and lands on the negative ceiling.
    const float sign = x > 0.0f ? 1.0f : -1.0f;
    if (a < 1.5f)
    {
        const float over = a - 1.0f;
        return sign * (float) ((double) a - (double) over * (double) over);
    }
    return sign * 1.25f;
}

void InternalPlugin::postDefaultPresetLoadIfDue() noexcept
{
    // Only flags here: the preset name lives in trees, which the message thread reads.
    if (! loadDefaultPreset || presetLoadAsked.load() || isLoading() || isSaving())
        return;

    audioThreadRequests->postDefaultPresetLoad();
}
