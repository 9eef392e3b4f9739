# JUCE 7.0.5's VST3 wrapper sets each parameter to the last point of the queue a host sends in
# a block and drops the others, so a press shorter than the host's cycle (1, then 0) never reaches
# the processor. This patches a copy of that one file, at configure time, so that a processor
# implementing HostParameterPoints (src/framework/HostParameterPoints.h) hears every point of
# the parameters it asks for, each at its sample; every other parameter keeps JUCE's handling.
# The VST3 target compiles the copy in place of JUCE's VST3 unit; nothing else of JUCE is copied.
#
# Each replacement names the exact text it replaces. When the text is not found (another JUCE
# version), the configure stops: the wrapper would otherwise silently lose those points again.

# Rewritten only when it changes, so a configure does not rebuild the wrapper.
function(varnock_write_if_changed file content)
    set(written "")
    if(EXISTS "${file}")
        file(READ "${file}" written)
    endif()
    if(NOT written STREQUAL content)
        file(WRITE "${file}" "${content}")
    endif()
endfunction()

function(varnock_patch_vst3_wrapper)
    set(client_target juce_audio_plugin_client_VST3)
    if(NOT TARGET ${client_target})
        message(FATAL_ERROR "JUCE's VST3 client target ${client_target} was not found: the VST3 wrapper cannot be patched.")
    endif()

    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(original "${client_dir}/VST3/juce_VST3_Wrapper.cpp")
    set(unit "${client_dir}/juce_audio_plugin_client_VST3.cpp")
    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "The VST3 wrapper to patch, ${original}, does not exist.")
    endif()
    file(READ "${original}" text)

    # 1. The processor's side of the hook, and the wrapper's shared VST3 header patched beside it
    #    (below). Both named by their full paths: every VST3 of the build compiles the patched
    #    wrapper, the test fixture's too, and not all of them see src/.
    set(patched_dir "${CMAKE_BINARY_DIR}/juce_patched")
    set(include_before "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n")
    set(include_after "#include \"${patched_dir}/juce_VST3Common.h\"\n#include \"${PROJECT_SOURCE_DIR}/src/framework/HostParameterPoints.h\"\n")

    # 2. The queues: parameters that want every point are skipped in JUCE's loop and read after
    #    it, across their queues in the order of the points' samples.
    set(queues_before [=[
        const auto numParamsChanged = paramChanges.getParameterCount();

        for (Steinberg::int32 i = 0; i < numParamsChanged; ++i)
        {
            if (auto* paramQueue = paramChanges.getParameterData (i))
            {
                const auto vstParamID = paramQueue->getParameterId();
                const auto numPoints  = paramQueue->getPointCount();

               #if JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS
                if (juceVST3EditController != nullptr && juceVST3EditController->isMidiControllerParamID (vstParamID))
                {
                    for (Steinberg::int32 point = 0; point < numPoints; ++point)
                    {
                        if (const auto change = getPointFromQueue (paramQueue, point))
                            addParameterChangeToMidiBuffer (change->offsetSamples, vstParamID, change->value);
                    }
                }
                else
               #endif
                if (const auto change = getPointFromQueue (paramQueue, numPoints - 1))
                {
                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                        setValueAndNotifyIfChanged (*param, (float) change->value);
                }
            }
        }
    }
]=])
    set(queues_after [=[
        const auto numParamsChanged = paramChanges.getParameterCount();
        auto* const pointsHeard = dynamic_cast<HostParameterPoints*> (pluginInstance);

        // The parameter of a queue when the processor hears each of its points, else null.
        const auto pointByPoint = [&] (Steinberg::Vst::IParamValueQueue* queue) -> AudioProcessorParameter*
        {
            auto* param = pointsHeard != nullptr && queue != nullptr ? comPluginInstance->getParamForVSTParamID (queue->getParameterId()) : nullptr;
            return param != nullptr && pointsHeard->wantsEveryPoint (*param) ? param : nullptr;
        };

        for (Steinberg::int32 i = 0; i < numParamsChanged; ++i)
        {
            if (auto* paramQueue = paramChanges.getParameterData (i))
            {
                const auto vstParamID = paramQueue->getParameterId();
                const auto numPoints  = paramQueue->getPointCount();

               #if JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS
                if (juceVST3EditController != nullptr && juceVST3EditController->isMidiControllerParamID (vstParamID))
                {
                    for (Steinberg::int32 point = 0; point < numPoints; ++point)
                    {
                        if (const auto change = getPointFromQueue (paramQueue, point))
                            addParameterChangeToMidiBuffer (change->offsetSamples, vstParamID, change->value);
                    }
                }
                else
               #endif
                if (pointByPoint (paramQueue) != nullptr)
                {
                    // read below, with the other queues heard point by point
                }
                else if (const auto change = getPointFromQueue (paramQueue, numPoints - 1))
                {
                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                        setValueAndNotifyIfChanged (*param, (float) change->value);
                }
            }
        }

        if (pointsHeard == nullptr)
            return;

        // Every point, the earliest sample first (a tie in queue order), each value set once its
        // sample is known. A host queues a few points per block, so each one is found by reading
        // the queues again: nothing is stored, and nothing allocates.
        struct PointKey
        {
            Steinberg::int32 offset, queue, point;
            bool operator< (const PointKey& o) const noexcept { return std::tie (offset, queue, point) < std::tie (o.offset, o.queue, o.point); }
        };

        for (PointKey last { -1, -1, -1 };;)
        {
            PointKey next {};
            AudioProcessorParameter* nextParam = nullptr;
            double nextValue = 0.0;

            for (Steinberg::int32 i = 0; i < numParamsChanged; ++i)
            {
                auto* paramQueue = paramChanges.getParameterData (i);
                auto* param = pointByPoint (paramQueue);
                if (param == nullptr)
                    continue;

                for (Steinberg::int32 point = 0, numPoints = paramQueue->getPointCount(); point < numPoints; ++point)
                {
                    if (const auto change = getPointFromQueue (paramQueue, point))
                    {
                        const PointKey key { change->offsetSamples, i, point };
                        if (last < key && (nextParam == nullptr || key < next))
                        {
                            next = key;
                            nextParam = param;
                            nextValue = change->value;
                        }
                    }
                }
            }

            if (nextParam == nullptr)
                break;

            pointsHeard->setPointOffset ((int) next.offset);
            setValueAndNotifyIfChanged (*nextParam, (float) nextValue);
            last = next;
        }

        pointsHeard->setPointOffset (0);
    }
]=])

    foreach(part include queues)
        string(FIND "${text}" "${${part}_before}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR
                "Patching JUCE's VST3 wrapper failed: ${original} does not hold the text this build "
                "replaces (${part}; see cmake/JuceVst3ParameterPoints.cmake). This build expects "
                "JUCE 7.0.5 from Debian's juce-modules-source; with another JUCE the patch must be "
                "made again, or the wrapper would drop the points a host queues inside a block.")
        endif()
        string(REPLACE "${${part}_before}" "${${part}_after}" text "${text}")
    endforeach()

    # The header the wrapper maps the host's buses with copied each input bus's channel map, a
    # vector, by value in every process call: an allocation on the host's audio thread whatever
    # the host sends. Only the wrapper instantiates that mapper, so only its copy changes.
    set(common "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
    file(READ "${common}" common_text)
    set(mapping_before "            const auto mapping = map[busIndex];\n")
    set(mapping_after "            const auto& mapping = map[busIndex];\n")
    string(FIND "${common_text}" "${mapping_before}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR
            "Patching JUCE's VST3 wrapper failed: ${common} does not hold the text this build "
            "replaces (the input bus mapping; see cmake/JuceVst3ParameterPoints.cmake). This build "
            "expects JUCE 7.0.5 from Debian's juce-modules-source.")
    endif()
    string(REPLACE "${mapping_before}" "${mapping_after}" common_text "${common_text}")

    set(patched "${patched_dir}/juce_VST3_Wrapper.cpp")
    varnock_write_if_changed("${patched}" "${text}")
    varnock_write_if_changed("${patched_dir}/juce_VST3Common.h" "${common_text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${common}")

    # The copy stands in for JUCE's VST3 unit, which only includes the original. Its own
    # relative includes ("../utility/...") resolve from the original's folder.
    get_target_property(sources ${client_target} INTERFACE_SOURCES)
    list(FIND sources "${unit}" unit_at)
    if(unit_at EQUAL -1)
        message(FATAL_ERROR "JUCE's VST3 client target does not compile ${unit}: the patched wrapper cannot replace it.")
    endif()
    list(REMOVE_ITEM sources "${unit}")
    list(APPEND sources "${patched}")
    set_property(TARGET ${client_target} PROPERTY INTERFACE_SOURCES "${sources}")
    target_include_directories(${client_target} INTERFACE "${client_dir}/VST3")
endfunction()
