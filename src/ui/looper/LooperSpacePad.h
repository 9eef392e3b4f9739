#pragma once

#include "framework/MySharedData.h"
#include "ui/style/GradientImage.h"
#include "ui/style/SyncRepaintComponent.h"
#include <tuple>

class SamplePlayer;

/** One loop on the carousel: the clip's level over two bars around the play position drawn
    as a ring, with a marker at the play position while it plays. It holds its player weakly
    and draws nothing once the player has gone. Message thread only. */
class LooperSpacePad : public SyncRepaintComponent
{
public:
    /** A pad for the player (null allowed), in a random hue of its own. */
    explicit LooperSpacePad (SamplePlayer* player);
    ~LooperSpacePad() override;

    /** Focuses the player. */
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** What paint draws, the ring's body shaded from an image made once per size, colour, focus
        and rotation, or with fromImages false from its gradient directly: the two pictures agree
        to a step of a colour channel. */
    void paintRing (juce::Graphics&, bool fromImages);
    void resized() override {}
    /** While the player plays or records, every frame; otherwise only when the ring's window,
        the clip, the play position or the focus changed. */
    bool frameChanged() override;
    /** Whether the player plays or records, so that every frame draws the ring anew. */
    bool drawsEveryFrame() const;
    /** Through repaintThrough when its owner set one, so that the owner can merge the frames of
        overlapping pads; else the pad alone. */
    void repaintFrame() override;
    /** Repaints a changed frame of the pad on its owner's terms. */
    std::function<void (LooperSpacePad&)> repaintThrough;

    /** Points the pad at another player (null allowed). */
    void setPlayer (SamplePlayer* newPlayer);
    SamplePlayer* getPlayer() const;

    /** The samples the ring spans: two bars of the last block's transport, 88200 without a
        sample rate or time signature. */
    static double ringWindow (const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept;

    juce::Colour colour;
    /** Radians; the display sets it. */
    float rotation = 0.0f;

private:
    juce::WeakReference<SamplePlayer> player;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::Path outer, inner, outline;
    GradientImage bodyShade;
    /** What a paint of a still player draws from: ring window, clip length, position, looping,
        focus, the clip and its level cache's revision, rotation, the player. */
    std::tuple<double, int, float, bool, bool, const void*, int, float, const void*> stillFrame {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LooperSpacePad)
};
