#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>

/** The last short MIDI messages every product instance of the process received, oldest
    first once full. Each instance's audio thread writes, and views read on the message
    thread: an entry is one atomic word, so a reader never sees half a message. */
class MidiHistory
{
public:
    static constexpr int capacity = 20;

    /** Starts full of note-ons of note 1 at velocity 127, as if those had been played. */
    MidiHistory();

    /** Records a short message (at most 3 bytes; longer ones are ignored). Any thread, lock-free. */
    void add (const juce::uint8* data, int numBytes, int samplePosition) noexcept;
    /** Number of entries: always the capacity. */
    int size() const noexcept { return capacity; }
    /** Entry i in ring order (not time order); a copy. */
    juce::MidiMessage operator[] (int index) const;
    /** How many messages were ever recorded, modulo the capacity: the next entry written. */
    int getPosition() const noexcept { return (int) (written.load() % (unsigned) capacity); }

private:
    static std::uint64_t pack (const juce::uint8* data, int numBytes, int samplePosition) noexcept;

    std::array<std::atomic<std::uint64_t>, capacity> entries {};
    std::atomic<unsigned> written { 0 };
};
