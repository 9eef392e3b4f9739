/*
 * Decodes the opening of a sound into memory and mixes it into audio blocks until it runs out.
 * loadFile and play each obtain a reader under playLock and hand it to readToPreviewBuffer, which
 * fills previewBuffer and calls restart. The audio side follows playing, claimedBy and
 * playPosition, moving the position on block by block. prepareToPlay has to come first: until then
 * loadFile and playFile refuse, having no rate to convert to.
 */
#include "library/AudioPlayer.h"

AudioPlayer::AudioPlayer()
{
    formatManager.registerBasicFormats();
    previewBuffer.clear();
}

AudioPlayer::~AudioPlayer()
{
    const juce::ScopedLock sl (playLock);
    playing = false;
    reader.reset();
    webStream.reset();
}

void AudioPlayer::prepareToPlay (int, double sampleRate)
{
    deviceSampleRate = (int) sampleRate;
    // At 48000 Hz this gives 144000 samples and, below, 1440000 bytes.
    maxPreviewSamples = (int) (sampleRate * 3.0);
    maxStreamBytes = 10 * maxPreviewSamples;
}

void AudioPlayer::restart() noexcept
{
    claimedBy = nullptr;
    playPosition = 0;
    // Set last, since the audio thread tests it before anything else and must then find the claim
    // free and the position at 0.
    playing = true;
}

void AudioPlayer::readToPreviewBuffer()
{
    if (reader == nullptr)
        return;

    const int count = (int) juce::jmin ((float) reader->lengthInSamples, (float) maxPreviewSamples);
    const int numChannels = (int) reader->numChannels;
    previewBuffer.setSize (numChannels, count, true, true, true);
    if (auto* input = reader->input)
        input->setPosition (0);
    reader->read (&previewBuffer, 0, count, 0, true, numChannels > 1);

    const float ratio = (float) reader->sampleRate / (float) deviceSampleRate.load();
    if (ratio != 1.0f && numChannels > 0 && count > 0)
    {
        // A deep copy, since the next setSize gives previewBuffer its resampled length without
        // keeping the old samples. From 96000 Hz to 48000 Hz the ratio is 2, so 96000 samples
        // become 48000.
        const juce::AudioBuffer<float> source (previewBuffer);
        const int outLength = (int) ((float) count * (1.0f / ratio));
        previewBuffer.setSize (2, outLength, false, true, true);
        for (int c = 0; c < 2; ++c)
        {
            // One per channel, as it carries filter history from call to call; the modulo below
            // feeds a mono source to both outputs.
            juce::LagrangeInterpolator interpolator;
            interpolator.process ((double) ratio, source.getReadPointer (c % numChannels), previewBuffer.getWritePointer (c),
                                  outLength, count, 0);
        }
    }

    restart();
}

void AudioPlayer::loadFile (const juce::File& file)
{
    if (deviceSampleRate.load() == 0 || file.getFullPathName().equalsIgnoreCase (currentFile))
        return;

    bool opened = false;
    {
        const juce::ScopedLock sl (playLock);
        currentURL = juce::URL();
        playing = false;
        previewBuffer.clear();
        playPosition = 0;
        if (! file.existsAsFile())
            return;

        // Recorded before opening, so an unreadable file also counts as current and loading it
        // again returns at the top.
        currentFile = file.getFullPathName();
        reader.reset (formatManager.createReaderFor (file));
        if (reader == nullptr)
            previewLink.clear();
        else
        {
            readToPreviewBuffer();
            opened = true;
        }
    }
    if (opened)
        sendChangeMessage();
}

void AudioPlayer::playFile (const juce::File& file)
{
    if (deviceSampleRate.load() == 0)
        return;

    if (! file.getFullPathName().equalsIgnoreCase (currentFile))
    {
        loadFile (file);
        return;
    }

    const juce::ScopedLock sl (playLock);
    if (reader != nullptr)
        restart();
}

void AudioPlayer::play (const juce::URL& address)
{
    const juce::ScopedLock sl (playLock);

    // getPlayingItem is empty once a preview ends, so an address heard to its end is fetched
    // again.
    if (juce::URL (getPlayingItem()) == address)
    {
        restart();
        return;
    }

    unload();
    currentURL = address;
    reader.reset();

    streamData.setSize ((size_t) juce::jmax (0, maxStreamBytes), true);
    webStream = std::make_unique<juce::WebInputStream> (address, false);
    webStream->withConnectionTimeout (5000);
    const auto got = webStream->read (streamData.getData(), maxStreamBytes);

    if (got > 0)
    {
        for (int i = 0; i < formatManager.getNumKnownFormats() && reader == nullptr; ++i)
        {
            // Each format gets a fresh stream at position 0 with its own copy of the bytes, so
            // streamData can be reused while the reader lives. On success the reader owns the
            // stream, hence the release.
            auto stream = std::make_unique<juce::MemoryInputStream> (streamData.getData(), (size_t) got, true);
            if (auto* r = formatManager.getKnownFormat (i)->createReaderFor (stream.get(), false))
            {
                stream.release();
                reader.reset (r);
            }
        }
    }

    readToPreviewBuffer();
}

void AudioPlayer::unload()
{
    // Reader and samples survive a stop, so playFile can restart the same file without decoding
    // again.
    if (playing.load())
    {
        playing = false;
        return;
    }
    currentURL = juce::URL();
    currentFile.clear();
    previewLink.clear();
}

juce::String AudioPlayer::getPlayingItem() const
{
    if (! playing.load())
        return {};
    if (! currentURL.isEmpty())
        return currentURL.toString (true);
    if (juce::File::isAbsolutePath (currentFile) && juce::File (currentFile).existsAsFile())
        return currentFile;
    return {};
}

void AudioPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    getNextAudioBlock (info, this);
}

void AudioPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info, const void* drawer) noexcept
{
    if (! playing.load())
    {
        // An ended or stopped preview frees its claim for the next start.
        const void* own = drawer;
        claimedBy.compare_exchange_strong (own, nullptr);
        return;
    }

    if (info.buffer == nullptr)
        return;

    const juce::ScopedTryLock sl (playLock);
    if (! sl.isLocked())
        return;

    const void* holder = nullptr;
    // A failed exchange writes the present owner into holder, so the second test lets the drawer
    // that already owns the claim go on.
    if (! claimedBy.compare_exchange_strong (holder, drawer) && holder != drawer)
        return;

    auto& buffer = *info.buffer;
    const int n = info.numSamples;
    const int p = playPosition.load();
    const int length = previewBuffer.getNumSamples();
    const bool ends = p + n >= length;
    // With 1000 samples decoded, position 900 and a block of 256, the preview ends here and 100
    // samples are added.
    const int count = ends ? length - p : n;
    const int previewChannels = previewBuffer.getNumChannels();

    if (count > 0 && previewChannels > 0 && n > 0)
    {
        // The last block fades the preview alone; what the product plays stays as it is.
        const float endGain = ends ? 1.0f - (float) count / (float) n : 1.0f;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.addFromWithRamp (c, info.startSample, previewBuffer.getReadPointer (c % previewChannels, p), count, 1.0f, endGain);
    }

    if (ends)
    {
        playPosition = 0;
        playing = false;
    }
    else
        playPosition = p + n;
}
