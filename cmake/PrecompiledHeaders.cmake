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

# Each target gets a header of its own: the shared code is compiled position independent for the
# VST3 and with JUCE's symbols hidden, the tests and benchmarks as executables, and a header
# compiled one way is not used by files compiled the other.
function(varnock_precompile_juce_headers target)
    target_precompile_headers(${target} PRIVATE ${VARNOCK_PCH_HEADERS})
endfunction()
