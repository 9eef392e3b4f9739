#pragma once

#include "parameters/ADSR_Generator.h"
#include "ui/style/SyncRepaintComponent.h"

#include <array>
#include <tuple>

/** The envelope of an ADSR generator: attack, decay, sustain and release side by side, their
    widths in proportion to their durations (the sustain always a fifth), with a marker where
    the running envelope is. A vertical drag on a section bends it (its slope) or, on the
    sustain, moves the sustain level: 100 px cover the whole range.

    Message thread only. The phase, the time in it and the level are atomics that the audio
    thread writes; a paint reads each once. The generator must outlive the graph. */
class ADSR_GenGraph : public SyncRepaintComponent,
                      private juce::ChangeListener
{
public:
    explicit ADSR_GenGraph (ADSR_Generator* generator);
    ~ADSR_GenGraph() override;

    /** The envelope path in graph pixels (y down) with its length after each section. */
    struct Shape
    {
        juce::Path path;
        float afterAttack = 0.0f, afterDecay = 0.0f, afterSustain = 0.0f, total = 0.0f;
        float decayEndX = 0.0f, sustainEndX = 0.0f, sustainY = 0.0f;
    };

    /** What a paint reads of the running envelope, once. */
    struct Position
    {
        ADSR_Generator::EnvPhase phase = ADSR_Generator::idle;
        float timeMs = 0.0f, level = 0.0f;
    };

    /** The attack, decay, sustain and release shares of the width; all 0 when the three
        durations sum to 0. */
    std::array<float, 4> computeSegmentWidths() const;
    /** The envelope of a w x h graph from the current parameters and segmentWidths, its points
        mapped through the transform; the lengths are measured on the mapped path, so a marker
        at a section's share of the length sits exactly on that section's end. */
    Shape makeShape (float w, float h, const juce::AffineTransform& transform = {}) const;
    /** The transform that fits the shape into a w x h graph, as paintAsGraph does. */
    static juce::AffineTransform fitShape (const Shape& shape, float w, float h);
    /** Reads the running envelope's phase, time and level. */
    Position readPosition() const noexcept;
    /** The marker's centre on the fitted path for an attack, decay or release position; a zero
        duration puts it at that section's end. False for idle and sustain. */
    bool findMarker (const Shape& fitted, const Position& position, juce::Point<float>& marker) const;

    void paint (juce::Graphics&) override;
    /** When the envelope's shape, the running position or the hovered section changed. */
    bool frameChanged() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void resized() override {}

    std::array<float, 4> segmentWidths {};
    std::array<float, 4> dragStartValues {};
    /** 0 none, 1 attack, 2 decay, 3 sustain, 4 release. */
    int hoverSegment = 0;
    ADSR_Generator* adsr = nullptr;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** The four dragged parameters: attack slope, decay slope, sustain, release slope. */
    std::array<MidiParam*, 4> draggedParams() const;

    /** What the last asked frame drew from: section shares, slopes and sustain, the running
        phase, time and level, the hovered section. */
    std::tuple<std::array<float, 4>, std::array<float, 4>, int, float, float, int, bool> drawnFrame {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSR_GenGraph)
};
