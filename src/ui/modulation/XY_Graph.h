#pragma once

#include "parameters/ParameterReferencer.h"
#include "ui/style/SyncRepaintComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <tuple>

class InternalPlugin;

/** The base of the drawn graphs: a subclass draws its picture into an off-screen image, which
    the base redraws on every display-synced repaint and stretches over the component; on top
    sits a handle whose position is the values of two linked parameters. A press or drag moves
    the parameters to the pointer (left to right X 0..1, bottom to top Y 0..1), wrapped in one
    host gesture per axis. While a linked parameter is modulated the handle shows both its own
    and its modulated value.

    Message thread only. Paint reads what the audio thread writes (base values, modulation
    offsets, depths) once each, lock-free; depths are read within their fixed capacity. */
class XY_Graph : public SyncRepaintComponent
{
public:
    /** Links the plug-in's parameters xIndex and yIndex unless the plug-in is loading or saving
        or an index is -1; an index outside the plug-in's list links nothing on that axis. */
    explicit XY_Graph (InternalPlugin* plugin = nullptr, int xIndex = -1, int yIndex = -1);
    ~XY_Graph() override;

    /** Draws the picture into graphImage, which has just been cleared to transparent black.
        Called on every live repaint. The base draws nothing, so graphs that are still only a
        shell (no picture yet) stay usable. */
    virtual void refreshGraph() {}
    /** Draws over the picture in component coordinates, also while greyed. The base draws nothing. */
    virtual void paintInfo (juce::Graphics&) {}

    /** Links the horizontal and vertical axes; either may be null, which unlinks that axis.
        The plug-in stays as it is. */
    void linkXY (MidiParam* x, MidiParam* y)
    {
        xParam = x;
        yParam = y;
    }
    /** Sets the plug-in, then links its parameters xIndex and yIndex (null outside its list),
        whether or not it is loading. */
    void linkXY (InternalPlugin* plugin, int xIndex, int yIndex);

    /** The parameter of the horizontal axis, or null. */
    MidiParam* getXParam() const noexcept { return xParam.get(); }
    /** The parameter of the vertical axis, or null. */
    MidiParam* getYParam() const noexcept { return yParam.get(); }
    /** The plug-in whose "Enabled" switch greys the graph, or null. */
    InternalPlugin* getPlugin() const noexcept { return plugin; }

    /** Drawn live: this and every parent enabled, and the plug-in (when set) switched on. */
    bool isLive() const;
    /** True when the depths on the value object do not sum to 0. Read within their fixed
        capacity, never growing them; any thread. */
    static bool isModulated (const ParameterValueObject* valueObject) noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Radius of the handle's circles. */
    static constexpr float handleRadius = 5.0f;
    /** Centres closer than this get no line between the plain and the modulated handle. */
    static constexpr float minLineDistance = 14.0f;

    juce::int64 lastFrameTime = 0;
    float framesPerSecond = 0.0f;
    juce::SharedResourcePointer<MySharedData> sharedData;
    /** Cleared by subclasses that draw their own handles. */
    bool drawHandle = true;
    /** The picture; resized keeps it at the component's size (above 40 x 10). */
    juce::Image graphImage { juce::Image::ARGB, 600, 600, true };

protected:
    /** Keeps graphImage at the component's size, the old picture stretched. */
    void rescaleImageToSize();

    /** What the base draws over a subclass's picture depends on: liveness, the linked values
        and their modulation offsets and switches. For a subclass's frameChanged. */
    using HandleKey = std::tuple<bool, float, float, float, float, bool, bool>;
    HandleKey handleKey() const;

    InternalPlugin* plugin = nullptr;
    juce::WeakReference<MidiParam> xParam, yParam;

private:
    void paintHandle (juce::Graphics&, MidiParam& x, MidiParam& y);
    void paintFrameRate (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XY_Graph)
};
