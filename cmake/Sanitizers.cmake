# VARNOCK_SANITIZER=address builds everything, JUCE included, with AddressSanitizer and
# UndefinedBehaviorSanitizer; VARNOCK_SANITIZER=thread with ThreadSanitizer. Each wants its
# own build folder. -O1 keeps the instrumented tests fast enough to run in CI.
set(VARNOCK_SANITIZER "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property(CACHE VARNOCK_SANITIZER PROPERTY STRINGS "" address thread)

if(VARNOCK_SANITIZER STREQUAL "address")
    set(VARNOCK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -O1)
elseif(VARNOCK_SANITIZER STREQUAL "thread")
    set(VARNOCK_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer -O1)
elseif(NOT VARNOCK_SANITIZER STREQUAL "")
    message(FATAL_ERROR "VARNOCK_SANITIZER must be empty, address or thread")
endif()

if(VARNOCK_SANITIZER_FLAGS)
    add_compile_options(${VARNOCK_SANITIZER_FLAGS})
    add_link_options(${VARNOCK_SANITIZER_FLAGS})
endif()
