#pragma once

#include "ui/style/SyncRepaintComponent.h"
#include "ui/style/TW_Slider.h"

class AudioNode;
class MidiParam;
class RunningRMS;

/** The stereo level meter of one channel strip: per channel an RMS bar, a peak tick that holds
    and decays, and a red tint near the top of the scale. A fader for the strip's "Volume" lies
    over it, so the meter is also the strip's fader; an editor may swap in another parameter.
    Message thread only: the levels arrive through the strip's RunningRMS meters. */
class AudioLevelIndicator : public SyncRepaintComponent
{
public:
    /** A meter of the strip (not owned, outlives the meter) carrying its "Volume" fader and its
        scale. An empty name takes the parameter's. */
    AudioLevelIndicator (AudioNode* node, const juce::String& name);
    ~AudioLevelIndicator() override;

    /** Replaces the fader by one for param; its reset returns to 0 in the parameter's range, and
        with adoptRange the meter's scale becomes that range. */
    void addSliderParam (MidiParam* param, bool adoptRange);

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Brings in the levels that arrived and shapes the frame paint draws from them; true when
        that frame sets other pixels than the one on the screen: a bar's top or a held peak moved
        by a 256th of a pixel (the finest step the renderer tells apart), or a peak colour or
        tint changed. */
    bool frameChanged() override;
    /** Repaints only around what the last frame changed: the stretch of a bar between its old and
        new top, the old and new places of a peak mark, or a bar whose tint changed. A steady
        level moves its bar's top by a fraction of a pixel, so a frame's repaint is a few rows
        and not the meter. */
    void repaintFrame() override;

    /** The opacity of the red tint for a peak position on the scale (0 up to 0.85, 84 at 1). */
    static int redTintAlpha (float peakPosition) noexcept;
    /** The held peak after one frame: jumps up to a higher peak, else decays a twentieth towards it. */
    static float nextHeldPeak (float held, float peakPosition) noexcept;

    /** The scale in dB, bottom to top. */
    juce::Range<float> range { -80.0f, 0.0f };
    /** The strip, held weakly: a meter can outlive its strip until the editor that shows it
        catches up with a deleted player or effect. */
    juce::WeakReference<AudioNode> node;
    /** The fill of the bars, made by resized and reused by every paint. */
    juce::ColourGradient gradient;
    std::unique_ptr<TW_Slider> slider;
    bool sliderVisible = true;
    /** Held peak per channel, 0..1 on the scale: the next frame's decays from it. */
    float heldPeak[2] = { 0.0f, 0.0f };

private:
    /** What a channel's paint draws. Frames are shaped at the display's refresh and painted as
        they stand: any area repainted between two frames then draws the same picture. */
    struct Channel
    {
        float top = 1.0f;   // the bar's top, 0 (full) to 1 (empty), as a fraction of the height
        float held = 0.0f;  // the held peak, 0..1 on the scale
        juce::Colour peakColour;
        int tintAlpha = 0;
    };
    void paintChannel (juce::Graphics& g, const Channel& channel, float x, float w, float h);
    float toScale (float gain) const noexcept;
    /** The top of the RMS bar, 0 (full) to 1 (empty), as a fraction of the height. */
    float barTop (const RunningRMS& meter) const noexcept;
    /** The peak's place on the scale, 0..1. */
    float peakPosition (const RunningRMS& meter) const noexcept;
    juce::Colour peakColourAt (float peakPosition) const;

    /** A channel's frame in the steps the renderer resolves. */
    struct Drawn
    {
        int barTop = -1;   // in 256ths of a device pixel
        int heldAt = -1;
        juce::uint32 peakColour = 0;
        int tintAlpha = -1;
        bool operator== (const Drawn& o) const noexcept
        {
            return barTop == o.barTop && heldAt == o.heldAt && peakColour == o.peakColour && tintAlpha == o.tintAlpha;
        }
    };
    Drawn drawnFrom (const Channel&) const;
    /** Widens changedArea over where a channel's paint differs between the two frames. */
    void addChanges (int channel, const Channel& was, const Channel& is);

    /** The frame on the screen, per channel. */
    Channel shown[2];
    /** Whether a frame was shaped at the meter's present size; until then a frame repaints it all. */
    bool shaped = false;
    /** Around everything the last frame changed; empty when it changed nothing. */
    juce::Rectangle<int> changedArea;

    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioLevelIndicator)
};
