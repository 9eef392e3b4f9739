#include "Vst3Looper.h"
#include "HostTimelineHelpers.h"
#include "../AllocationCounter.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <chrono>
#include <thread>

// The built VST3 driven as Ardour drives it: the host's own process() calls, 1024-sample cycles
// that are never cut at automation, and each parameter change a point of the cycle's parameter
// queue at its sample offset. JUCE's hosting loads and prepares the plug-in; the blocks then go
// straight to its IAudioProcessor, since JUCE's hosting puts every change at offset 0.

namespace looper_vst3_queues_test
{
using namespace Steinberg;

/** One parameter's points in a cycle. */
class PointQueue : public Vst::IParamValueQueue
{
public:
    explicit PointQueue (Vst::ParamID parameter) : id (parameter) {}

    /** Points come in the order of their samples. */
    void add (int32 offset, double value) { points.push_back ({ offset, value }); }

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    Vst::ParamID id;
    std::vector<std::pair<int32, double>> points;
};

/** The queues of one cycle; made before the cycle, read by the plug-in inside it. */
class CycleChanges : public Vst::IParameterChanges
{
public:
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[(size_t) index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    std::vector<PointQueue> queues;
};

/** The VST3 at a rate, in cycles of 1024, real time (paced at four times real time, so the
    plug-in's message thread has its turns) or offline (back to back), its transport rolling at
    120 bpm from bar 0. */
struct Ardourish
{
    static constexpr int cycle = 1024;
    static constexpr double bpm = 120.0;

    Ardourish (double sampleRate, bool offline) : rate (sampleRate), processMode (offline ? Vst::kOffline : Vst::kRealtime)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, looper_vst3_test::Vst3Looper::bundle().getFullPathName());
        if (found.isEmpty())
            return;
        juce::String error;
        instance = format.createInstanceFromDescription (*found[0], rate, cycle, error);
        if (instance == nullptr)
            return;
        instance->setNonRealtime (offline);
        instance->prepareToPlay (rate, cycle);
        if (auto* component = static_cast<Vst::IComponent*> (instance->getPlatformSpecificData()))
            component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);

        for (int bus = 0; bus < 2; ++bus)
        {
            const bool in = bus == 0;
            for (int b = 0; b < instance->getBusCount (in); ++b)
            {
                auto& buses = in ? inputs : outputs;
                auto& busBuffer = buses.emplace_back();
                busBuffer.numChannels = instance->getChannelCountOfBus (in, b);
            }
        }
        channels.setSize ((int) (inputs.size() + outputs.size()) * 2, cycle);
        inputPointers.resize (inputs.size() * 2);
        outputPointers.resize (outputs.size() * 2);
        started = juce::Time::getMillisecondCounterHiRes();
    }

    ~Ardourish()
    {
        if (processor != nullptr)
            processor->release();
        if (instance != nullptr)
            instance->releaseResources();
    }

    /** The host's id of a parameter, by its name. */
    Vst::ParamID idOf (const juce::String& name) const
    {
        for (auto* p : instance->getParameters())
            if (p->getName (64) == name)
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                    return (Vst::ParamID) hosted->getParameterID().getLargeIntValue();
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }

    /** A point of `name`'s automation at host sample `at`. */
    void automate (const juce::String& name, juce::int64 at, double value) { automation.push_back ({ at, idOf (name), value }); }

    /** A button pressed at `at` and let go `length` samples later. */
    void press (const juce::String& name, juce::int64 at, int length)
    {
        automate (name, at, 1.0);
        automate (name, at + length, 0.0);
    }

    /** Plays cycles up to `end`: each one's points reach the plug-in in its queues. Channel 0
        of the output is kept in `out`, and what each process() call allocated in `allocations`. */
    void play (juce::int64 end, const std::function<float (juce::int64)>& input)
    {
        for (; samples < end; samples += cycle)
        {
            CycleChanges changes;
            for (const auto& a : automation)
            {
                if (a.at < samples || a.at >= samples + cycle)
                    continue;
                auto q = std::find_if (changes.queues.begin(), changes.queues.end(), [&] (auto& each) { return each.getParameterId() == a.id; });
                if (q == changes.queues.end())
                    q = changes.queues.insert (q, PointQueue (a.id));
                q->add ((int32) (a.at - samples), a.value);
            }

            channels.clear();
            for (int i = 0; i < cycle; ++i)
                for (int c = 0; c < 2; ++c)
                    channels.setSample (c, i, input (samples + i));
            int next = 0;
            for (size_t b = 0; b < inputs.size(); ++b)
            {
                inputs[b].channelBuffers32 = inputPointers.data() + 2 * b;
                for (int c = 0; c < inputs[b].numChannels; ++c)
                    inputPointers[2 * b + (size_t) c] = channels.getWritePointer (next++);
            }
            next = (int) inputs.size() * 2;
            for (size_t b = 0; b < outputs.size(); ++b)
            {
                outputs[b].channelBuffers32 = outputPointers.data() + 2 * b;
                for (int c = 0; c < outputs[b].numChannels; ++c)
                    outputPointers[2 * b + (size_t) c] = channels.getWritePointer (next++);
            }

            Vst::ProcessContext context {};
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid
                            | Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kBarPositionValid;
            context.sampleRate = rate;
            context.projectTimeSamples = samples;
            context.projectTimeMusic = (double) samples / rate * bpm / 60.0;
            context.barPositionMusic = std::floor (context.projectTimeMusic / 4.0) * 4.0;
            context.tempo = bpm;
            context.timeSigNumerator = 4;
            context.timeSigDenominator = 4;

            CycleChanges handedBack;   // refuses what the plug-in hands back
            Vst::ProcessData data;
            data.processMode = processMode;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = cycle;
            data.numInputs = (int32) inputs.size();
            data.numOutputs = (int32) outputs.size();
            data.inputs = inputs.data();
            data.outputs = outputs.data();
            data.inputParameterChanges = &changes;
            data.outputParameterChanges = &handedBack;
            data.processContext = &context;

            {
                const ScopedAllocationCounter counter;
                processor->process (data);
                allocations.push_back (counter.getAllocations());
            }

            const float* left = outputs.empty() ? nullptr : outputs[0].channelBuffers32[0];
            out.insert (out.end(), left, left + cycle);

            if (processMode == Vst::kRealtime)
            {
                const double due = started + 250.0 * (double) (samples + cycle) / rate;
                while (juce::Time::getMillisecondCounterHiRes() < due)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }
    }

    struct Point
    {
        juce::int64 at;
        Vst::ParamID id;
        double value;
    };

    const double rate;
    const int32 processMode;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    Vst::IAudioProcessor* processor = nullptr;
    std::vector<Vst::AudioBusBuffers> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;
    juce::AudioBuffer<float> channels;
    std::vector<Point> automation;
    juce::int64 samples = 0;
    double started = 0.0;
    std::vector<float> out;
    /** The allocations of the host's thread inside each process() call. */
    std::vector<std::size_t> allocations;
};

/** The first sample from `from` on whose level passes `threshold`, or -1. */
juce::int64 firstSound (const std::vector<float>& x, juce::int64 from, float threshold = 1.0e-3f)
{
    for (auto i = (size_t) from; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (juce::int64) i;
    return -1;
}

/** Ardour's 20 ms press is one cycle at most; these are shorter still, a whole press (1, then 0)
    inside one cycle, the opening one at 1 s (at 44.1 kHz inside the cycle 44032-45055), the
    closing one at 6 s moved to each place of its cycle. The take starts at its press's sample:
    the loop it becomes sounds from three whole bars from there, where its first pass begins
    while the take records the sixteenth past them, to the sample. "Thru", automated in the
    first cycle, keeps JUCE's handling: its last point holds.
    Reading the queues, and the presses they hold, allocate nothing on the host's thread. */
TEST (LooperVst3Queues, EveryPointOfAPressActsAtItsSampleInsideAHostCycle)
{
    if (! looper_vst3_test::Vst3Looper::isBuilt())
        GTEST_SKIP() << "no VST3 built at " << looper_vst3_test::Vst3Looper::bundle().getFullPathName();

    constexpr int shortPress = 96;
    for (const double rate : { 44100.0, 48000.0 })
        for (const bool offline : { false, true })
            for (const int closeAt : { 3, Ardourish::cycle - shortPress - 1 })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + (offline ? "offline" : "real time") + ", close at " + juce::String (closeAt) + " of its cycle");
                Ardourish host (rate, offline);
                ASSERT_NE (host.processor, nullptr);

                const int bar = (int) (rate * 2.0);
                const auto in = (juce::int64) rate;
                const auto close = (juce::int64) (6.0 * rate) / Ardourish::cycle * Ardourish::cycle + closeAt;
                // Three bars from the press reach past the close.
                const auto loopStarts = in + 3 * bar;
                ASSERT_LT (close, loopStarts);

                host.automate ("Thru", 0, 1.0);
                host.automate ("Thru", 0 + 100, 0.0);
                host.press ("Rec New Loop", in, shortPress);
                host.press ("Rec New Loop", close, shortPress);
                const auto input = [] (juce::int64 t) { return (float) host_timeline::tone (t); };
                host.play (loopStarts + bar / 2, input);

                EXPECT_LT (std::abs (host.out[(size_t) (in / 2)]), 1.0e-4f) << "Thru is at its last point, 0";
                const auto sounds = firstSound (host.out, in + bar);
                EXPECT_NEAR ((double) sounds, (double) loopStarts, 16.0) << "the loop sounds from " << (double) sounds / rate << " s";
                // No cycle allocates: not one with no point, nor one that holds points, a press,
                // the take's start or its close.
                for (size_t c = 1; c < host.allocations.size(); ++c)
                    EXPECT_EQ (host.allocations[c], 0u) << "cycle " << c;
            }
}
}   // namespace looper_vst3_queues_test
