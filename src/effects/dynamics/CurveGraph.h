#pragma once

#include "effects/dynamics/CurvetteAP.h"
#include "effects/dynamics/LevelTrail.h"
#include "ui/style/ParameterValuesKey.h"
#include "ui/style/SyncRepaintComponent.h"

/** Curvette's editable transfer curve: one bank's points on the shaped level scale (input
    across, output up, -60..0 dB), the segments between them, bend handles, the other bank's
    curve while morphing, the blended curve the audio applies, and the trail of live operating
    points with the input and output level bars. A double-click adds or removes a point, a drag
    moves the grabbed point or bends the segments under the press, Backspace or Delete removes
    the selection. Every edit rewrites the shown bank's table through the effect's one curve
    evaluator, so what is drawn is what is heard.

    Message thread only. It is the one reader of the effect's two operating-point queues; bank
    contents are touched under the bank's lock. */
class CurveGraph : public SyncRepaintComponent,
                   private juce::ChangeListener,
                   private juce::KeyListener
{
public:
    /** A graph of the effect, which outlives it. */
    explicit CurveGraph (CurvetteAP* effectToShow);
    ~CurveGraph() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    /** New operating points, a trail still fading, the pointer on the graph, or a new curve. */
    bool frameChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    using SyncRepaintComponent::keyPressed;
    using SyncRepaintComponent::keyStateChanged;

    /** Shows and edits a bank (0 A, 1 B); the curve shown so far becomes the previous outline. */
    void setBank (int bank);
    /** Sorts both banks, rewrites the shown bank's table and rebuilds the outline. */
    void refreshCurve();

    /** The x of an input level and the y of an output level, in dB, on this graph. */
    float xOf (float dB) const noexcept;
    float yOf (float dB) const noexcept;
    /** The input and output levels at a pixel, limited to the floor..0 dB. */
    float inputAt (int x) const noexcept;
    float outputAt (int y) const noexcept;
    /** The index of the first point of the shown bank within 10 px of a pixel, or -1. */
    int pointAt (juce::Point<int> p) const;

    CurvetteAP* processor;
    /** Keeps the effect feeding the queues this view reads. */
    CurvetteAP::QueueReader queueReader { processor };
    /** Compared by identity only, never read through. */
    CurvetteAP::ControlNode* selectedNode = nullptr;
    int shownBank = -1;
    juce::Point<float> mouseDownPos;
    LevelTrail trail;
    juce::Path curveOutline, previousOutline, blendedOutline;
    float displayFloorDb = -60.0f;
    float displaySkew = 1.5f;

    /** Backspace or Delete without modifiers removes the selected point and is taken; every
        other key is left to the host. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    bool keyStateChanged (bool, juce::Component*) override { return false; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    CurvetteAP::Bank* bank() const noexcept { return shownBank >= 0 ? &processor->controlNodes[(size_t) shownBank] : nullptr; }
    bool selectionInShownBank() const;
    void bendAt (juce::Point<int> p);
    void paintTrail (juce::Graphics& g);
    void paintPoints (juce::Graphics& g);
    void paintBlended (juce::Graphics& g);
    void paintGrid (juce::Graphics& g);

    ParameterValuesKey shownValues;
    juce::Path shownOutline;
    std::tuple<bool, int, const void*> shownState {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveGraph)
};
