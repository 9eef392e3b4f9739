#include "engine/AudioClip.h"
#include "parameters/DeferredNotifier.h"

#include "engine/CompressedStreamLength.h"
#include "engine/Resampler.h"
#include "framework/globals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <utility>

namespace
{
// Longer audio (2 GiB of stereo float, about 93 minutes at 48 kHz) is refused rather than
// allocated inside the host.
constexpr juce::int64 maxClipSamples = (juce::int64) 1 << 28;
constexpr double normaliseBelowSeconds = 60.0;
constexpr double normaliseTarget = 0.707;
constexpr double maxNormaliseGain = 100.0;
constexpr float edgeFadeMs = 10.0f;
constexpr double fallbackSampleRate = 44100.0;

bool isOwnDownload (const juce::File& f)
{
    return f.isAChildOf (downloadDirectory) || f.isAChildOf (mediaDirectory);
}

/** The frames a file can really hold. An uncompressed file cannot hold more than its bytes on
    disk allow, whatever its header claims; a compressed one holds what its stream walks to, and
    the clip's length limit bounds the walk. */
juce::int64 framesHeldBy (const juce::AudioFormatReader& reader, const juce::File& source)
{
    const auto format = reader.getFormatName();
    const auto claim = reader.lengthInSamples;
    if (format != "WAV file" && format != "AIFF file")
    {
        const auto walked = framesInCompressedStream (source, format, juce::jmin (claim, maxClipSamples));
        return walked < 0 ? claim : juce::jmin (claim, walked);
    }

    const auto bytesPerFrame = (juce::int64) juce::jmax (1u, reader.numChannels) * (juce::int64) juce::jmax (1u, reader.bitsPerSample / 8);
    return juce::jmin (claim, (source.getSize() + bytesPerFrame - 1) / bytesPerFrame);
}

juce::String tooLongProblem (double rate)
{
    return "The file is too long to load: a clip holds at most "
           + juce::String (juce::roundToInt ((double) maxClipSamples / rate / 60.0)) + " minutes of audio.";
}

bool isMessageThread() noexcept
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr && DeferredNotifier::isOnMessageThreadOrHasNone();
}

/** Two channels of silence; false when the memory is not there. */
void normaliseShortClip (juce::AudioBuffer<float>& audio, double rate)
{
    // Short clips (one-shots, loops) are brought to a common level; the peak is the largest
    // magnitude, so a clip whose loudest excursion is negative is not driven past full scale.
    const int length = audio.getNumSamples();
    if ((double) length >= normaliseBelowSeconds * rate)
        return;

    const float peak = audio.getMagnitude (0, length);
    if (peak > 0.0f)
    {
        const double gain = normaliseTarget / (double) peak;
        if (gain <= maxNormaliseGain)
            audio.applyGain ((float) gain);
    }
}

void applyEdgeFades (juce::AudioBuffer<float>& audio, double rate)
{
    const int length = audio.getNumSamples();
    const auto fadeLength = (float) (rate * edgeFadeMs / 1000.0);
    const int n = (int) fadeLength;
    if (n < 1 || 2.0f * fadeLength > (float) length)
        return;

    const float step = 1.0f / (float) n;

    if (audio.getSample (0, 0) != 0.0f || audio.getSample (1, 0) != 0.0f)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = audio.getWritePointer (ch);
            float g = 0.0f;
            for (int k = 0; k < n; ++k, g += step)
                x[k] *= g;
        }
    }

    if (audio.getSample (0, length - 1) != 0.0f || audio.getSample (1, length - 1) != 0.0f)
    {
        const int start = (int) ((float) length - fadeLength);
        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = audio.getWritePointer (ch, start);
            float g = 1.0f;
            for (int k = 0; k < n; ++k, g -= step)
                x[k] *= g;
        }
    }
}
}   // namespace

//==============================================================================
AudioClip::AudioClip() : juce::Thread ("Clip Loader"), buffer (2, 0)
{
}

AudioClip::~AudioClip()
{
    shuttingDown = true;
    ++requestCounter;
    signalThreadShouldExit();
    // The loader looks at the request counter every chunk, so this returns quickly.
    stopThread (4000);
}

juce::File AudioClip::getFile() const
{
    const juce::ScopedLock sl (lock);
    return pendingClear.load() != 0 ? juce::File() : file;
}

bool AudioClip::allocateSilence (juce::AudioBuffer<float>& audio, int length, int room)
{
    try
    {
        // Sized at the room first and written through, so a later size within it reuses the
        // storage and its pages are in memory before the audio thread writes them.
        audio.setSize (2, juce::jmax (0, length, room));
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::clear (audio.getWritePointer (c), audio.getNumSamples());
        audio.setSize (2, juce::jmax (0, length), false, false, true);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    audio.clear();
    return true;
}

void AudioClip::replaceAudio (juce::AudioBuffer<float>& audio, int room)
{
    {
        const juce::ScopedLock sl (lock);
        applyPendingClear();
        ++requestCounter; // a load still running is superseded
        isLoading = false;
        ownRecording = true;
        changedSinceFile = false;
        {
            const juce::ScopedLock al (audioLock);
            std::swap (buffer, audio);
            bufferLength = buffer.getNumSamples();
            storageRoom = juce::jmax (room, buffer.getNumSamples());
        }
        file = juce::File();
        ++fileRevision;
        buildCachedArray (cacheResolution > 0.0f ? cacheResolution : 512.0f);
    }
    sendChangeMessage();
}

void AudioClip::resizeAudio (int numSamples)
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock al (audioLock);
    buffer.setSize (2, numSamples);
    bufferLength = buffer.getNumSamples();
    storageRoom = buffer.getNumSamples();
}

bool AudioClip::resizeWithinRoom (int numSamples) noexcept
{
    const juce::ScopedTryLock sl (lock);
    const juce::ScopedTryLock al (audioLock);
    if (! sl.isLocked() || ! al.isLocked() || numSamples <= 0 || numSamples > storageRoom || isLoading.load())
        return false;
    // Marked as written first: a buffer marked clear would be zeroed whole by the resize.
    buffer.setNotClear();
    buffer.setSize (2, numSamples, false, false, true);
    bufferLength = numSamples;
    ownRecording = true;
    changedSinceFile = false;
    return true;
}

bool AudioClip::growRoom (int samples)
{
    int length = 0;
    {
        const juce::ScopedLock sl (lock);
        if (samples <= storageRoom)
            return true;
        length = buffer.getNumSamples();
    }

    // Allocated before the locks are taken, so the audio thread's try-lock is never kept waiting for it.
    juce::AudioBuffer<float> bigger;
    if (! allocateSilence (bigger, length, samples))
        return false;

    const juce::ScopedLock sl (lock);
    const juce::ScopedLock al (audioLock);
    if (samples <= storageRoom)
        return true;
    bigger.setSize (2, buffer.getNumSamples(), false, true, true);
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        bigger.copyFrom (c, 0, buffer, c, 0, buffer.getNumSamples());
    std::swap (buffer, bigger);
    storageRoom = samples;
    return true;
}

int AudioClip::getNumSamples() const noexcept
{
    if (isLoading || pendingClear.load() != 0)
        return 0;
    return bufferLength.load();
}

bool AudioClip::stillWanted (int requestId) const noexcept
{
    return requestCounter.load() == requestId && ! shuttingDown;
}

//==============================================================================
void AudioClip::loadFileToClip (const juce::File& fileToLoad, bool asRecorded)
{
    {
        const juce::ScopedLock sl (lock);
        applyPendingClear();
        if (fileToLoad == file && file != juce::File())
            return;
    }

    if (! fileToLoad.existsAsFile())
    {
        clear();
        return;
    }

    // A downloaded preview is superseded by the full file. Only our own download folders
    // hold previews; a "_p.mp3" among the user's own files is theirs to keep.
    const auto preview = fileToLoad.getSiblingFile (fileToLoad.getFileNameWithoutExtension() + "_p.mp3");
    if (preview != fileToLoad && preview.existsAsFile() && isOwnDownload (preview))
        preview.deleteFile();

    bool needsStart = false;
    {
        const juce::ScopedLock sl (lock);
        applyPendingClear();
        file = fileToLoad;
        ++fileRevision;
        loadProblem.clear();
        pendingSave = juce::File();   // the audio it was meant for is being replaced
        loadAsRecorded = asRecorded;
        ownRecording = asRecorded;
        changedSinceFile = false;
        isLoading = true;
        ++requestCounter;
        needsStart = ! loaderAccepting;
        loaderAccepting = true;
    }

    if (needsStart)
        startLoader();
}

bool AudioClip::startLoader()
{
    // A loader that stopped accepting is on its way out; let it finish first.
    waitForThreadToExit (10000);
    if (startThread())
        return true;

    const juce::ScopedLock sl (lock);
    loaderAccepting = false;
    isLoading = false;
    pendingSave = juce::File();
    return false;
}

bool AudioClip::saveInBackground (juce::File target)
{
    if (target == juce::File())
        return false;

    bool needsStart = false;
    {
        const juce::ScopedLock sl (lock);
        applyPendingClear();
        if (isLoading || shuttingDown)
            return false;
        pendingSave = target;
        needsStart = ! loaderAccepting;
        loaderAccepting = true;
    }

    return ! needsStart || startLoader();
}

void AudioClip::run()
{
    int done = -1;

    for (;;)
    {
        juce::File source, saveTarget;
        int id = 0;
        bool asRecorded = false;
        {
            const juce::ScopedLock sl (lock);
            id = requestCounter.load();
            source = file;
            asRecorded = loadAsRecorded;
            if (! shuttingDown && ! isLoading)
                std::swap (saveTarget, pendingSave);
            if (saveTarget == juce::File() && (shuttingDown || id == done || ! isLoading))
            {
                loaderAccepting = false;
                break;
            }
        }

        if (saveTarget != juce::File())
        {
            saveClipToFile (saveTarget);
            sendChangeMessage();
            continue;
        }

        loadPass (source, id, asRecorded);
        done = id;
    }

    sendChangeMessage();
}

void AudioClip::failLoad (int requestId, const juce::String& problem)
{
    const juce::ScopedLock sl (lock);
    if (! stillWanted (requestId))
        return;

    isLoading = false;
    emptyUnderLock();
    loadProblem = problem;
    sendChangeMessage();
}

juce::String AudioClip::takeLoadProblem()
{
    const juce::ScopedLock sl (lock);
    return std::exchange (loadProblem, {});
}

bool AudioClip::loadPass (const juce::File& source, int id, bool asRecorded)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
    {
        failLoad (id, {});
        return false;
    }

    const double fileRate = reader->sampleRate;
    const double targetRate = (double) sampleRate.load();
    const double rate = targetRate > 0.0 ? targetRate : fileRate;

    // The header only claims a length; the clip is sized from what the file can hold.
    const auto held = framesHeldBy (*reader, source);
    if (held > maxClipSamples)
    {
        failLoad (id, tooLongProblem (fileRate));
        return false;
    }

    const int length = (int) held;
    juce::AudioBuffer<float> audio;
    if (! allocateSilence (audio, length))
    {
        failLoad (id, "There is not enough memory to load the file.");
        return false;
    }

    for (int start = 0; start < length; start += readChunk)
    {
        if (! stillWanted (id))
            return false;
        const int n = juce::jmin (readChunk, length - start);
        reader->read (&audio, start, n, start, true, true);
    }
    reader.reset();

    if (targetRate > 0.0 && targetRate != fileRate)
    {
        const auto step = convertToRate (audio, fileRate, targetRate, id);
        if (step == PassStep::failed)
            failLoad (id, tooLongProblem (targetRate));
        if (step != PassStep::done)
            return false;
    }

    if (! asRecorded)
    {
        normaliseShortClip (audio, rate);
        applyEdgeFades (audio, rate);
    }

    {
        const juce::ScopedLock sl (lock);
        if (! stillWanted (id))
            return false;

        {
            const juce::ScopedLock al (audioLock);
            std::swap (buffer, audio);
            bufferLength = buffer.getNumSamples();
            storageRoom = buffer.getNumSamples();
        }

        isLoading = false;
        buildCachedArray (cacheResolution);
        applyPendingClear();
    }

    sendChangeMessage();
    return true;   // the previous audio, now in `audio`, is freed here on the loader thread
}

AudioClip::PassStep AudioClip::convertToRate (juce::AudioBuffer<float>& audio, double fileRate, double targetRate, int id)
{
    const int length = audio.getNumSamples();
    const double newLength = std::ceil (targetRate * (double) length / fileRate);
    if (newLength > (double) maxClipSamples || newLength < 1.0)
        return PassStep::failed;

    const int outLength = (int) newLength;
    juce::AudioBuffer<float> converted;
    if (! allocateSilence (converted, outLength))
        return PassStep::failed;

    LiveResampler resampler;
    resampler.prepareToPlay ((int) targetRate);
    const float r = (float) length / (float) outLength;
    resampler.refreshCoefficients (r);
    resampler.resetFilters();

    // Against aliasing the source is low-passed before decimating ...
    if (resampler.filterEnabled && r > 1.0001f)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int start = 0; start < length; start += readChunk)
            {
                if (! stillWanted (id))
                    return PassStep::cancelled;
                resampler.filterChannel (ch, audio.getWritePointer (ch, start), juce::jmin (readChunk, length - start));
            }
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.reset();
        const float* in = audio.getReadPointer (ch);
        float* out = converted.getWritePointer (ch);
        int inPos = 0;

        for (int start = 0; start < outLength; start += convertChunk)
        {
            if (! stillWanted (id))
                return PassStep::cancelled;
            const int n = juce::jmin (convertChunk, outLength - start);
            const int available = juce::jmax (0, length - inPos);
            inPos += interpolator.process ((double) r, in + juce::jmin (inPos, length), out + start, n, available, 0);
        }
    }

    // ... and against imaging the result is low-passed after interpolating.
    if (resampler.filterEnabled && r <= 1.0001f)
        for (int ch = 0; ch < 2; ++ch)
            resampler.filterChannel (ch, converted.getWritePointer (ch), outLength);

    audio = std::move (converted);
    return PassStep::done;
}

//==============================================================================
void AudioClip::clear()
{
    if (juce::Thread::getCurrentThread() == this && isLoading)
        return;

    isLoading = false;
    ++requestCounter;
    pendingClear = 1;

    {
        // Never wait: the audio thread may call this. When someone holds the lock, the
        // pending clear is applied by the next holder, and the length reads 0 until then.
        const juce::ScopedTryLock sl (lock);
        if (sl.isLocked())
            applyPendingClear();
    }

    sendChangeMessage();
}

void AudioClip::applyPendingClear()
{
    if (pendingClear.exchange (0) != 0)
        emptyUnderLock();
}

void AudioClip::emptyUnderLock()
{
    // Freeing a long clip's storage is left to threads that may take their time; the
    // audio thread keeps the allocation, which the next recording reuses.
    const bool mayFree = isMessageThread() || juce::Thread::getCurrentThread() == this;

    juce::AudioBuffer<float> old;
    {
        const juce::ScopedLock al (audioLock);
        if (mayFree)
        {
            std::swap (buffer, old);
            storageRoom = 0;
        }
        buffer.setSize (2, 0, false, false, true);
        bufferLength = 0;
    }

    cacheResolution = 0.0f;
    if (mayFree)
    {
        cachedLevelsLeft.clear();
        cachedLevelsRight.clear();
    }
    else
    {
        cachedLevelsLeft.clearQuick();
        cachedLevelsRight.clearQuick();
    }
    ++cacheRevision;
    file = juce::File();
    ++fileRevision;
    pendingSave = juce::File();
    ownRecording = false;
    changedSinceFile = false;
    pendingClear = 0;
}

//==============================================================================
AudioClip::Levels AudioClip::levelsOf (int startSample, int numSamples) const noexcept
{
    return levelsOf (buffer, startSample, numSamples);
}

AudioClip::Levels AudioClip::levelsOf (const juce::AudioBuffer<float>& audio, int startSample, int numSamples) noexcept
{
    const int length = audio.getNumSamples();
    startSample = juce::jlimit (0, length, startSample);
    numSamples = juce::jmin (numSamples, length - startSample);

    if (numSamples < 1 || audio.getNumChannels() == 0)
        return {};

    Levels levels;
    levels.left = audio.getRMSLevel (0, startSample, numSamples);
    if (audio.getNumChannels() > 1)
        levels.right = audio.getRMSLevel (1, startSample, numSamples);
    return levels;
}

void AudioClip::storePoint (int index, Levels levels)
{
    if (index < 0)
        return;

    // Each point lives at its own index; a gap before it reads as silence, never as a
    // neighbour's level drawn in the wrong place.
    if (index >= cachedLevelsLeft.size())
        cachedLevelsLeft.resize (index + 1);
    if (index >= cachedLevelsRight.size())
        cachedLevelsRight.resize (index + 1);

    cachedLevelsLeft.setUnchecked (index, levels.left);
    cachedLevelsRight.setUnchecked (index, levels.right);
}

void AudioClip::buildCachedArray (float resolution)
{
    buildCachedArray (resolution, buffer);
}

void AudioClip::buildCachedArray (float resolution, const juce::AudioBuffer<float>& source)
{
    if (resolution <= 0.0f || isLoading)
        return;

    const juce::ScopedLock sl (lock);
    applyPendingClear();

    const int length = juce::jmin (buffer.getNumSamples(), source.getNumSamples());
    if (length == 0)
        return;

    const float points = (float) length / resolution;
    const int numPoints = (int) std::ceil (points);

    // A rebuild describes the whole clip: no stale points from an earlier, longer one.
    cachedLevelsLeft.resize (numPoints);
    cachedLevelsRight.resize (numPoints);

    for (int i = 0; i < numPoints; ++i)
    {
        const float start = (float) i * resolution;
        const int n = start + resolution < (float) length ? (int) resolution : (int) ((float) length - start - 1.0f);
        storePoint (i, levelsOf (source, (int) start, n));
    }

    cacheResolution = resolution;
    ++cacheRevision;
    applyPendingClear();
    sendChangeMessage();
}

bool AudioClip::rebuildCacheRegion (int startSample, int numSamples)
{
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return false;

    applyPendingClear();

    if (cacheResolution == 0.0f)
        cacheResolution = 512.0f;

    const int length = buffer.getNumSamples();
    if (length == 0)
        return true;

    const float resolution = cacheResolution;
    const int needed = (int) ((float) length / resolution) + 1;
    cachedLevelsLeft.ensureStorageAllocated (needed);
    cachedLevelsRight.ensureStorageAllocated (needed);

    if (startSample < 0)
        startSample = juce::jmax (0, startSample + length);

    const int first = (int) ((float) startSample / resolution);
    const int last = juce::jmax (first, (int) ((float) (startSample + juce::jmax (1, numSamples) - 1) / resolution));

    for (int p = first; p <= last; ++p)
    {
        const float s = (float) p * resolution;
        const int n = s + resolution > (float) length ? (int) ((float) length - s) : (int) resolution;
        if (n < 0)
            continue;
        storePoint (p, levelsOf ((int) s % length, n));
    }
    ++cacheRevision;

    applyPendingClear();
    return true;
}

//==============================================================================
bool AudioClip::saveClipToFile (juce::File target)
{
    if (target == juce::File())
        return false;

    juce::AudioBuffer<float> copy;
    int id = 0;
    bool wasChanged = false;
    {
        const juce::ScopedLock sl (lock);
        applyPendingClear();
        copy.makeCopyOf (buffer);
        id = requestCounter.load();
        // A change made while the copy is written is one the file will not hold.
        wasChanged = changedSinceFile.exchange (false);
    }
    return writeAndAdopt (copy, target, id, wasChanged);
}

bool AudioClip::saveAudioAsFile (const juce::AudioBuffer<float>& audio, juce::File target, int audioId)
{
    // What is made into the clip meanwhile is this same audio: nothing is left unsaved.
    return target != juce::File() && writeAndAdopt (audio, target, audioId, false);
}

bool AudioClip::writeAndAdopt (const juce::AudioBuffer<float>& copy, const juce::File& target, int id, bool wasChanged)
{
    const bool written = writeToFile (copy, target);
    {
        const juce::ScopedLock sl (lock);
        applyPendingClear();
        // A load asked for meanwhile (even one asked just before the copy) replaces this
        // audio: the file it names stays the clip's.
        if (written && requestCounter.load() == id && ! isLoading)
        {
            file = target;
            ++fileRevision;
            ownRecording = true;
        }
        else if (wasChanged)
        {
            changedSinceFile = true;
        }
    }
    return written;
}

bool AudioClip::writeToFile (const juce::AudioBuffer<float>& copy, const juce::File& target)
{
    // An empty clip written over a file would lose whatever the file held.
    if (copy.getNumSamples() == 0 || copy.getNumChannels() < 2)
        return false;

    const auto extension = target.getFileExtension().toLowerCase();
    std::unique_ptr<juce::AudioFormat> format;
    int bitsPerSample = 24;

    if (extension == ".wav")
    {
        format = std::make_unique<juce::WavAudioFormat>();
        bitsPerSample = 32;
    }
    else if (extension == ".aif" || extension == ".aiff")
    {
        format = std::make_unique<juce::AiffAudioFormat>();
    }
    else
    {
        format = std::make_unique<juce::FlacAudioFormat>();
    }

    const double rate = sampleRate.load() > 0.0f ? (double) sampleRate.load() : fallbackSampleRate;

    if (! target.getParentDirectory().createDirectory())
        return false;

    // The new content goes to a temporary file first, so a failed save leaves the old file.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile(), 16384);
    if (! stream->openedOk())
        return false;

    auto* rawStream = stream.get();
    const int qualityOption = 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (rawStream, rate, 2, bitsPerSample, {}, qualityOption));
    if (writer == nullptr)
        return false;
    stream.release();   // the writer owns it now

    const int length = copy.getNumSamples();
    for (int start = 0; start < length; start += writeChunk)
    {
        // Only the clip's own stop request counts (the clip is going); the saving thread's
        // own does not cut a file short.
        if (threadShouldExit() || shuttingDown)
            return false;

        const int n = juce::jmin (writeChunk, length - start);
        if (! writer->writeFromAudioSampleBuffer (copy, start, n))
            return false;
    }

    writer->flush();
    const bool streamOk = rawStream->getStatus().wasOk();
    writer.reset();   // completes the header and closes the file

    return streamOk && temp.getFile().getSize() > 0 && temp.overwriteTargetFileWithTemporary();
}
