# VARNOCK_SANITIZER=address builds everything, JUCE included, with AddressSanitizer and
# UndefinedBehaviorSanitizer; VARNOCK_SANITIZER=thread with ThreadSanitizer. Each wants its
# own build folder.
set(VARNOCK_SANITIZER "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property(CACHE VARNOCK_SANITIZER PROPERTY STRINGS "" address thread)

if(VARNOCK_SANITIZER STREQUAL "address")
    set(VARNOCK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer)
    # Each instrumented global carries a descriptor of pointers: a position-independent test
    # binary applies millions of relocations as it starts, half of a short test's time. A
    # fixed-address executable has them resolved when it is linked.
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
elseif(VARNOCK_SANITIZER STREQUAL "thread")
    set(VARNOCK_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VARNOCK_SANITIZER STREQUAL "")
    message(FATAL_ERROR "VARNOCK_SANITIZER must be empty, address or thread")
endif()

if(VARNOCK_SANITIZER_FLAGS)
    add_compile_options(${VARNOCK_SANITIZER_FLAGS})
    add_link_options(${VARNOCK_SANITIZER_FLAGS})
    # A report needs only file, line and function, which line tables give; the full debug
    # information that JUCE's Debug flags ask for costs a sixth of the build's compile time.
    # Added to JUCE's flags so it comes after their -g on every command line.
    target_compile_options(juce_recommended_config_flags INTERFACE -g1)
endif()

if(VARNOCK_SANITIZER STREQUAL "thread")
    # Every memory access and every function entry calls into the thread sanitizer's runtime,
    # and at -O0 each of JUCE's and the standard library's small accessors is a call of its
    # own: the suite ran 45 % longer. Inlined, they cost a slower compile.
    target_compile_options(juce_recommended_config_flags INTERFACE -O2)
elseif(VARNOCK_SANITIZER STREQUAL "address")
    # At -O0 every local lives in memory and every one of its loads and stores is checked:
    # the suite took twice as long as at -O1, which keeps them in registers and inlines the
    # small accessors. What stays in memory is checked all the same.
    target_compile_options(juce_recommended_config_flags INTERFACE -O1)
endif()

# Optimised, JUCE's largest module units took twice as long to compile with the undefined-
# behaviour checks as without, and the longest of them alone set the length of the build. JUCE's
# own units are compiled with AddressSanitizer alone; our code, and the JUCE header code it
# instantiates, keeps every check.
# Under the thread sanitizer JUCE's rasteriser goes unchecked: it touches every pixel of every
# frame on the message thread alone, and checked it took half of the window tests' time, while
# the loads and commands under test waited for the message thread's turn. Calls into it are still
# seen from our side, and the locks and copies it makes go through the sanitizer's own hooks.
# Called once every target that compiles those units exists.
function(varnock_juce_unit_sanitizer_options)
    set(targets)
    foreach(target IN LISTS ARGN)
        if(TARGET ${target})
            list(APPEND targets ${target})
        endif()
    endforeach()
    if(VARNOCK_SANITIZER STREQUAL "address")
        file(GLOB units "${JUCE_MODULES_DIR}/*/*.cpp")
        set_source_files_properties(${units} TARGET_DIRECTORY ${targets}
            PROPERTIES COMPILE_OPTIONS -fno-sanitize=undefined)
    elseif(VARNOCK_SANITIZER STREQUAL "thread")
        set_source_files_properties("${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp" TARGET_DIRECTORY ${targets}
            PROPERTIES COMPILE_OPTIONS -fno-sanitize=thread)
    endif()
endfunction()
