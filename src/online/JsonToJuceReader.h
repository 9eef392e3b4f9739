#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** Turns a web-service answer (JSON text) into a value tree: a property per scalar member, a
    child tree per nested object or array. A reader lives on its caller's stack for one
    conversion, on the caller's thread; its own thread is never started.

    Threads: any thread except the audio thread; readers are never shared. */
class JsonToJuceReader : public juce::Thread,
                         public juce::ChangeBroadcaster
{
public:
    /** Deeper nesting is refused before the parser sees it: the parser and the tree rules
        recurse once per level, and a hostile answer must not exhaust a small thread stack. */
    static constexpr int maximumDepth = 100;

    JsonToJuceReader();
    ~JsonToJuceReader() override;

    /** Parses `json` and adds what it holds to `target`. False, with the tree unchanged, when
        the text is not a JSON object or array (or nests deeper than maximumDepth); true for an
        empty or blank text, which adds nothing. */
    bool ReadJsonSynchronous (juce::String json, juce::ValueTree& target);

    /** The object rule: an object's members go onto `tree`, last member first; an array's
        elements go onto `tree` by the array rule. */
    static void ReadObject (juce::var value, juce::ValueTree& tree, unsigned short depth);
    /** The array rule: objects and arrays become children "object" / "array", scalars the
        properties "0", "1", ... holding their text. */
    static void ReadArray (juce::var value, juce::ValueTree& tree, unsigned short depth);

    /** True when brackets outside strings nest deeper than `limit`. Iterative, so safe on any stack. */
    static bool nestsDeeperThan (const juce::String& json, int limit) noexcept;

    void run() override;

private:
    juce::CriticalSection* readLock = nullptr;
    juce::ValueTree targetTree;
    juce::var parsedJson;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JsonToJuceReader)
};
