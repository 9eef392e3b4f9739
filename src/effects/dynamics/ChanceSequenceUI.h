#pragma once

#include "effects/dynamics/ProbabilitySequencer.h"
#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/SyncRepaintProxy.h"

/** The step view of a probability sequence: sixteen bars whose heights are the chances, over
    four shaded beat columns, the last fired step highlighted and a line at the play position.
    A press or drag with any button draws the chances. Shared by every owner of a sequence.
    Message thread only; it reads the sequence and the shared play head while the audio thread
    writes them, one atomic value at a time. */
class ChanceSequenceUI : public ColorShiftingComponent,
                         private SyncRepaintProxy
{
public:
    /** Binds the sequence, which outlives the view. */
    explicit ChanceSequenceUI (ProbabilitySequencer* sequenceToShow);
    ~ChanceSequenceUI() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** Sets the step under the event's x to the chance of its height: 1 at the top, 0 at the bottom. */
    void setProbability (const juce::MouseEvent&);

    /** The x of the play line for a position in quarter notes and a bar of `beatsPerBar` quarters;
        it sweeps the view once per bar and lies left of it before the song start. */
    static int playLineX (int width, double quarterNotes, int beatsPerBar) noexcept;

    /** The shared play head's position and beats per bar: 0 and 4 when it gives none. */
    std::pair<double, int> readTransport() const noexcept;

private:
    /** Whether the play line, the fired step or a chance moved since the last look; looked at
        with the display, at most 10 times a second. */
    bool frameChanged() override;
    /** True when the default look and feel's seed colour is light. */
    static bool isLightMode();

    ProbabilitySequencer* sequencer;
    juce::SharedResourcePointer<MySharedData> sharedData;
    /** What the last look saw: play line, fired step, chances. */
    int lookedLineX = -1, lookedStep = -2;
    std::array<float, ProbabilitySequencer::numSteps> lookedChances {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChanceSequenceUI)
};
