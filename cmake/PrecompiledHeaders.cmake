# Every source of ours reaches JUCE's module headers, which are many times larger than the code
# itself. Parsing them once per target instead of once per file is most of a cold build's time.
set(VARNOCK_PCH_HEADERS
    <juce_audio_utils/juce_audio_utils.h>
    <juce_dsp/juce_dsp.h>
    <juce_gui_extra/juce_gui_extra.h>)

# JUCE's own module sources set their configuration macros before they include their headers,
# so they must not see a header parsed ahead of them.
file(GLOB VARNOCK_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp")
set_source_files_properties(${VARNOCK_JUCE_MODULE_SOURCES} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

function(varnock_precompile_juce_headers target)
    target_precompile_headers(${target} PRIVATE ${VARNOCK_PCH_HEADERS})
endfunction()

# GCC takes a precompiled header only into files compiled the way it was. The shared code is
# position independent, for the VST3, and hides its symbols; the tests and benchmarks are
# compiled the same way, which costs an executable nothing, so the shared code's header serves them.
function(varnock_reuse_juce_headers target)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options(${target} PRIVATE -fPIC)
    target_precompile_headers(${target} REUSE_FROM Varnock)
endfunction()
