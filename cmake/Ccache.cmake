# ccache shares JUCE's long compile between build folders and clones.
find_program(VARNOCK_CCACHE ccache)
if(VARNOCK_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${VARNOCK_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VARNOCK_CCACHE})
endif()
