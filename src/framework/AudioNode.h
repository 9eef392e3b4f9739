#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MySharedData;

/** A processor's input or output channel strip. Each strip holds the process-wide
    shared state, so the first strip made in a process is what brings it to life.
    Volume, pan, mute and metering grow here later. */
class AudioNode
{
public:
    /** Makes a strip with the given name. */
    explicit AudioNode (const juce::String& name);
    virtual ~AudioNode();

    /** The strip's name, as its owner gave it. */
    const juce::String& getName() const noexcept { return name; }
    /** Renames the strip. */
    void setName (const juce::String& newName) { name = newName; }

protected:
    juce::SharedResourcePointer<MySharedData> sharedData;

private:
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNode)
};
