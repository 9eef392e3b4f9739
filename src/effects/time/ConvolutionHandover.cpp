#include "effects/time/ConvolutionHandover.h"

ConvolutionHandover::ConvolutionHandover (int head) : juce::Thread ("Impulse loader"), headSize (juce::jmax (0, head))
{
    startThread();
}

ConvolutionHandover::~ConvolutionHandover()
{
    stopThread (-1);
    for (auto* loaded : { current, fading, toRetire })
        delete loaded;
    destroy (pending);
    destroy (retired);
}

void ConvolutionHandover::destroy (std::atomic<Loaded*>& slot) { delete slot.exchange (nullptr, std::memory_order_acq_rel); }

void ConvolutionHandover::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        spec = newSpec;
        ++generation;
    }

    // No block runs now: what the audio thread owns may be touched here.
    delete fading;
    delete toRetire;
    fading = toRetire = nullptr;
    fadeRemaining = 0;
    destroy (retired);
    if (current != nullptr)
    {
        current->convolution->prepare (newSpec);
        current->length = current->convolution->getCurrentIRSize();
        currentLength.store (current->length, std::memory_order_release);
    }

    // A finished one not yet taken is brought to the new spec, unless the loader has published a
    // newer one (built for this spec) meanwhile.
    if (auto* waiting = pending.exchange (nullptr, std::memory_order_acq_rel))
    {
        waiting->convolution->prepare (newSpec);
        waiting->length = waiting->convolution->getCurrentIRSize();
        Loaded* expected = nullptr;
        if (! pending.compare_exchange_strong (expected, waiting, std::memory_order_acq_rel))
            delete waiting;
    }

    scratch.setSize (2, (int) juce::jmax ((juce::uint32) 1, newSpec.maximumBlockSize), false, false, true);
    fadeLength = juce::jmax (1, (int) (0.05 * newSpec.sampleRate));
}

void ConvolutionHandover::load (const juce::File& file, size_t maxLength)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        request = Request { file, maxLength };
    }
    notify();
}

void ConvolutionHandover::run()
{
    while (! threadShouldExit())
    {
        destroy (retired);

        std::optional<Request> next;
        {
            const std::lock_guard<std::mutex> guard (lock);
            next.swap (request);
        }
        if (next.has_value())
            build (*next);
        else
            wait (20);
    }
}

void ConvolutionHandover::build (const Request& r)
{
    auto loaded = std::make_unique<Loaded>();
    loaded->convolution = headSize > 0 ? std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { headSize })
                                       : std::make_unique<juce::dsp::Convolution>();
    // Queued on the new convolution's own message queue; its prepare runs the queue to the end
    // before it builds the engine, so the engine holds this response.
    loaded->convolution->loadImpulseResponse (r.file, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::yes,
                                              r.maxLength, juce::dsp::Convolution::Normalise::yes);

    for (;;)
    {
        juce::dsp::ProcessSpec target;
        juce::uint64 built = 0;
        {
            const std::lock_guard<std::mutex> guard (lock);
            target = spec;
            built = generation;
        }
        loaded->convolution->prepare (target);
        loaded->length = loaded->convolution->getCurrentIRSize();

        std::unique_ptr<Loaded> replaced;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (built != generation)
                continue;   // prepared meanwhile for another rate or block size
            // A newer request than this one wins: this one is dropped unheard.
            if (request.has_value())
                return;
            // One the audio thread has not taken yet is replaced, and destroyed here.
            replaced.reset (pending.exchange (loaded.release(), std::memory_order_acq_rel));
            ++published;
        }
        return;
    }
}

void ConvolutionHandover::resetNow() noexcept
{
    for (auto* loaded : { current, fading })
        if (loaded != nullptr)
            loaded->convolution->reset();
}

bool ConvolutionHandover::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (resetWanted.exchange (false, std::memory_order_acq_rel))
        resetNow();

    if (toRetire != nullptr)
    {
        Loaded* expected = nullptr;
        if (retired.compare_exchange_strong (expected, toRetire, std::memory_order_acq_rel))
            toRetire = nullptr;
    }

    // A new response is taken only once the last crossfade has ended and its leftover has gone.
    if (fadeRemaining == 0 && toRetire == nullptr)
        if (auto* next = pending.exchange (nullptr, std::memory_order_acq_rel))
        {
            fading = current;
            current = next;
            currentLength.store (next->length, std::memory_order_release);
            fadeRemaining = fadeLength;
        }

    if (current == nullptr)
        return false;

    const auto channels = juce::jmin ((size_t) 2, block.getNumChannels());
    const auto n = (int) juce::jmin (block.getNumSamples(), (size_t) scratch.getNumSamples());
    auto work = block.getSubsetChannelBlock (0, channels).getSubBlock (0, (size_t) n);

    if (fadeRemaining == 0)
    {
        current->convolution->process (juce::dsp::ProcessContextReplacing<float> (work));
        return true;
    }

    // The previous response (or, for the first one, the dry signal) fades out under the new one.
    juce::dsp::AudioBlock<float> previous (scratch.getArrayOfWritePointers(), channels, (size_t) n);
    previous.copyFrom (work);
    if (fading != nullptr)
        fading->convolution->process (juce::dsp::ProcessContextReplacing<float> (previous));
    current->convolution->process (juce::dsp::ProcessContextReplacing<float> (work));

    for (size_t c = 0; c < channels; ++c)
    {
        auto* out = work.getChannelPointer (c);
        const auto* old = previous.getChannelPointer (c);
        for (int i = 0; i < n; ++i)
        {
            const float g = juce::jmin (1.0f, (float) (fadeLength - fadeRemaining + i) / (float) fadeLength);
            out[i] = g * out[i] + (1.0f - g) * old[i];
        }
    }

    fadeRemaining = juce::jmax (0, fadeRemaining - n);
    if (fadeRemaining == 0 && fading != nullptr)
    {
        toRetire = fading;
        fading = nullptr;
    }
    return true;
}
