#pragma once

#include "framework/MySharedData.h"
#include "ui/style/GradientImage.h"
#include "ui/style/SyncRepaintComponent.h"
#include <tuple>
#include <vector>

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
    /** While the player plays or records, whenever the ring's levels, its marker or its colours
        differ from the frame on screen; otherwise only when the ring's window, the clip, the play
        position or the focus changed. */
    bool frameChanged() override;
    /** Whether the player plays or records, so that every frame measures the ring anew. */
    bool drawsEveryFrame() const;
    /** A ring whose colours stayed repaints only the boxes around the parts of its edges that
        moved; the pad keeps its picture in an image (its owner buffers it), so that the frames
        of overlapping pads cost the window a copy, not a drawing of each pad under the boxes. */
    void repaintFrame() override;
    /** The area (pad-local) the last changed frame asked to repaint; empty for the whole pad. */
    const juce::RectangleList<int>& getChangedArea() const noexcept { return nextArea; }

    /** What one frame of the ring is drawn from. */
    struct Ring
    {
        int width = 0, height = 0;
        /** The level height, 0..1, at each column of the ring's window, left to right. */
        std::vector<float> levels;
        bool marker = false;
        float markerLevel = 0.0f;
        /** Body, outline end, hole and marker. */
        juce::uint32 colours[4] {};
        float rotation = 0.0f;
        bool valid = false;

        /** Whether the two draw the same everywhere but at their levels and marker. */
        bool sameShading (const Ring& other) const noexcept;
    };
    /** The boxes, pad-local, outside which two rings of the same shading draw the same pixels:
        around each run of columns whose level differs, and around a marker that changed. */
    static juce::RectangleList<int> changedArea (const Ring& shown, const Ring& next);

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
    /** The ring of the player's state now. */
    Ring measure() const;
    void drawRing (juce::Graphics&, const Ring&, bool fromImages);
    /** The ring's fill colours: focused, writing or neither. */
    juce::Colour bodyColour (bool focused, bool writing) const;

    juce::WeakReference<SamplePlayer> player;
    /** The ring whose pixels the screen shows, and the one the next display frame paints. */
    Ring shown, next;
    juce::RectangleList<int> nextArea;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::Path outer, inner, outline;
    GradientImage bodyShade;
    /** What a paint of a still player draws from: ring window, clip length, position, looping,
        focus, the clip and its level cache's revision, rotation, the player. */
    std::tuple<double, int, float, bool, bool, const void*, int, float, const void*> stillFrame {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LooperSpacePad)
};
