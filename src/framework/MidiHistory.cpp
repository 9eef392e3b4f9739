/*
 * Keeps short MIDI messages in a ring of atomic words: adding packs a message into the next slot,
 * and indexing unpacks a slot into a message again.
 */
#include "framework/MidiHistory.h"

// An entry packs the byte count (bits 0-7), up to three bytes (bits 8-31) and the sample
// position (bits 32-63).
std::uint64_t MidiHistory::pack (const juce::uint8* data, int numBytes, int samplePosition) noexcept
{
    std::uint64_t word = (std::uint64_t) (juce::uint8) numBytes;
    for (int i = 0; i < numBytes; ++i)
        word |= (std::uint64_t) data[i] << (8 * (i + 1));
    return word | ((std::uint64_t) (std::uint32_t) samplePosition << 32);
}

MidiHistory::MidiHistory()
{
    const juce::uint8 noteOn[] = { 0x90, 1, 127 };
    // Each slot becomes 0x7F019003: count 3, then 0x90, 1 and 127 upwards, position 0.
    for (auto& e : entries)
        e.store (pack (noteOn, 3, 0));
}

void MidiHistory::add (const juce::uint8* data, int numBytes, int samplePosition) noexcept
{
    // A fourth byte would be shifted by 32 bits, into the sample position.
    if (data == nullptr || numBytes < 1 || numBytes > 3)
        return;

    // The atomic increment hands concurrent callers different counts; count 20 lands on slot 0
    // again, overwriting its entry.
    const auto slot = written.fetch_add (1, std::memory_order_relaxed) % (unsigned) capacity;
    entries[slot].store (pack (data, numBytes, samplePosition), std::memory_order_relaxed);
}

juce::MidiMessage MidiHistory::operator[] (int index) const
{
    if (! juce::isPositiveAndBelow (index, capacity))
        return {};

    const auto word = entries[(size_t) index].load (std::memory_order_relaxed);
    const int numBytes = (int) (word & 0xff);
    const juce::uint8 bytes[] = { (juce::uint8) (word >> 8), (juce::uint8) (word >> 16), (juce::uint8) (word >> 24) };
    return juce::MidiMessage (bytes, numBytes, (double) (std::int32_t) (std::uint32_t) (word >> 32));
}
