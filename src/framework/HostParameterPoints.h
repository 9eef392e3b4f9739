#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A processor that hears, for some of its parameters, every point a VST3 host queues in a
    block, each at its own sample. JUCE 7.0.5's VST3 wrapper sets a parameter to the last point
    of its queue and drops the others, so a press shorter than the host's cycle (1, then 0)
    would never be heard. The build patches the wrapper (cmake/JuceVst3ParameterPoints.cmake):
    it asks the processor for this interface and, for each parameter that wants every point,
    sets the parameter to each point's value in turn, in the order of their samples, telling
    the processor the point's sample first. Every other parameter behaves as JUCE gives it.

    All of it runs on the host's processing thread, before the block those points fall in. */
class HostParameterPoints
{
public:
    virtual ~HostParameterPoints() = default;

    /** True when every point of this parameter's queue acts, not only the last. Audio thread;
        allocates nothing. */
    virtual bool wantsEveryPoint (const juce::AudioProcessorParameter& parameter) noexcept = 0;

    /** The sample of the coming block at which the value set next falls; 0 once the queues
        are read. Audio thread. */
    virtual void setPointOffset (int offset) noexcept = 0;
};
