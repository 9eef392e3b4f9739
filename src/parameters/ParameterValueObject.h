#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "parameters/AtomicColour.h"
#include "parameters/DeferredNotifier.h"
#include "parameters/ModDepths.h"

#include <atomic>
#include <memory>

/** Which of the three range kinds of a value object is in use. */
enum QuantizeType : int
{
    unquantized = 0,
    beatQuantized = 1,   // values in measures, units "meas"
    pitchQuantized = 2   // values in semitones, units "semis"
};

namespace BeatQuantizations
{
/** Beat divisions offered by the quantisation menu. */
enum Beat : int
{
    none = 0,
    dotted = 2,
    straight = 3,
    triplets = 4,
    common = 5,
    allInts = 6
};
}   // namespace BeatQuantizations

namespace MusicalScales
{
/** A 12-bit pitch-class mask: bit k allows the pitch k semitones above the root. */
enum Scale : int
{
    noScale = 1,
    semis = 4095,
    major = 2741,
    minor = 1453
};
}   // namespace MusicalScales

/** One timed point: a value (user units) taking effect at a sample position in the current block. */
struct RealTimeCurve
{
    float value = 0.0f;
    double time = 0.0;
};

/** The value behind one parameter, shared by the parameter and every proxy of it.

    Holds the effective value (modulation included), the normalised base value, the
    modulation offset and depths, three range kinds with musical quantisation, display
    data and a list of timed points. The audio thread reads and writes the value fields
    without locks; listeners run on the message thread, or on a thread without one.
*/
class ParameterValueObject : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ParameterValueObject>;

    /** Told of announced changes: at once on the message thread, else from its next deferred
        tick (several changes meanwhile give one call). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Called after the value object's effective value changed. */
        virtual void PVO_Changed (ParameterValueObject&) = 0;
    };

    /** The ranges, units and options of one quantisation kind. */
    struct QuantProperties
    {
        bool enabled = false;
        juce::NormalisableRange<float> fullRange { 0.0f, 1.0f };
        juce::NormalisableRange<float> currentRange { 0.0f, 1.0f };
        int rootKey = 0;
        bool offerBaseKey = false;
        juce::String units;
        float defaultValue = 0.0f;
    };

    /** Orders real-time points by ascending time. */
    struct RealTimeDataSorter
    {
        /** Three-way comparison for juce::Array::sort. */
        static int compareElements (const RealTimeCurve& a, const RealTimeCurve& b) noexcept
        {
            return a.time < b.time ? -1 : (b.time < a.time ? 1 : 0);
        }
    };

    /** Makes an unquantised 0..1 value object at 0. */
    ParameterValueObject();
    ~ParameterValueObject() override;

    /** Adds a listener unless it is null or already present. */
    void add_PVO_Listener (Listener* listener);
    /** Removes a listener; safe during a notification. */
    void remove_PVO_Listener (Listener* listener);

    /** Stores an effective value (|v| <= 1e-8 becomes 0); with notify, listeners are told. */
    void setValue (float newValue, bool notify);
    /** Chooses a beat division; 6 only sets integersOnly, 0 switches beat quantisation off. */
    void setBeatQuant (BeatQuantizations::Beat beat);
    /** Chooses a pitch scale mask; 1 switches pitch quantisation off. */
    void setPitchQuant (MusicalScales::Scale scale);
    /** Returns x (user units) quantised by the chosen beat division or pitch scale. */
    float quantizeValue (float x) const noexcept;
    /** Adds a timed point unless one exists at that time; the value becomes the latest point's. */
    void addRealTimePoint (float value, float time);

    /** Sets the colour; the off-state outline is a third as opaque unless keepAlpha. */
    void setColor (juce::Colour newColour, bool keepAlpha);
    /** A drawable of the off-state icon; the caller owns it. */
    std::unique_ptr<juce::DrawablePath> getIcon() const;
    /** A drawable of the on-state icon; the caller owns it. */
    std::unique_ptr<juce::DrawablePath> getOnIcon() const;

    /** The properties of the kind in use (beat, pitch, else unquantised). */
    QuantProperties& getActiveProps() noexcept;
    /** The properties of the kind in use (beat, pitch, else unquantised). */
    const QuantProperties& getActiveProps() const noexcept;
    /** The properties of one kind. */
    QuantProperties& getProps (QuantizeType type) noexcept;

    /** Sets the shared gesture state: at once for lock-free readers, and for the `gesture`
        value's listeners on the message thread (later, when called from another thread). */
    void setGesture (bool on);
    /** True while a gesture runs on any parameter sharing this object. */
    bool isGestureOn() const noexcept { return gestureOn.load(); }
    /** Sets the shared enabled state like setGesture; returns false when it already held that state. */
    bool setEnabledState (bool on);
    /** The shared enabled state. */
    bool isEnabledOn() const noexcept { return enabledOn.load(); }

    juce::Path icon, onIcon;
    juce::FillType iconFill { juce::Colours::transparentBlack };
    juce::FillType iconStroke { juce::Colours::white };
    juce::FillType onIconFill { juce::Colours::transparentBlack };
    juce::FillType onIconStroke { juce::Colours::white };
    juce::Colour colour { juce::Colours::transparentWhite };
    juce::String units;
    std::atomic<int> QIndex { 0 };
    std::atomic<int> pitch_QIndex { 1 };
    std::atomic<bool> integersOnly { false };
    /** Most modulators one owner can have: one depth each. */
    static constexpr int maxModDepths = ModDepths::capacity;
    /** Depth of each of the owner's modulators on this value, by modulator index. */
    ModDepths mod_scalars;
    /** The colour controls show the modulation in; each modulation pass draws it towards the
        colours of the modulators that move this value. */
    AtomicColour modColour { juce::Colours::white };
    std::atomic<float> normalisedBase { 0.0f };
    std::atomic<float> modOffset { 0.0f };
    std::atomic<bool> modSuspended { false };
    std::atomic<float> value { 0.0f };
    std::atomic<bool> recordRealTime { false };
    QuantProperties pitchProps, unQProps, beatProps;
    std::atomic<int> qType { 0 };
    /** A gesture is in progress; listeners hear of changes on the message thread. */
    juce::Value gesture { juce::var (false) };
    /** The parameter is enabled; listeners hear of changes on the message thread. */
    juce::Value enabled { juce::var (true) };
    std::atomic<juce::uint32> lastChangeMs { 0 };
    /** The parameter whose write made the current value, or null for the object's own
        clamping. Listeners that share the object tell their own listeners of a change unless
        they made it themselves: the writer has told its own already, or chose not to. */
    std::atomic<const void*> lastWriter { nullptr };
    juce::CriticalSection realTimeLock;
    juce::Array<RealTimeCurve> realTimePoints;
    /** Raised under realTimeLock when a point is added; whoever empties the points under the
        lock lowers it. Lets the audio thread pass a parameter without points without locking. */
    std::atomic<bool> hasRealTimePoints { false };

private:
    /** Copies the lock-free states into the juce::Values and calls the listeners on the message thread. */
    class ValueSync : public DeferredNotifier::Client
    {
    public:
        explicit ValueSync (ParameterValueObject& o) : owner (o) {}
        ~ValueSync() override { stopDeferredWork(); }
        void handleDeferredWork() override { owner.syncValues(); }

    private:
        ParameterValueObject& owner;
    };

    void syncValues();
    void callListeners();
    void clampIntoActiveRange();

    // Listeners may be added on the message thread while the audio thread announces.
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;
    std::atomic<bool> gestureOn { false }, enabledOn { true }, listenersPending { false };
    std::unique_ptr<ValueSync> valueSync;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterValueObject)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterValueObject)
};
