# Embedded resources (fonts, drawings) join the shared code as binary data once
# they exist under src/resources.
file(GLOB VARNOCK_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/resources/*.ttf
    ${CMAKE_CURRENT_SOURCE_DIR}/src/resources/*.svg)
if(VARNOCK_RESOURCE_FILES)
    juce_add_binary_data(VarnockResources
        HEADER_NAME VarnockResources.h
        NAMESPACE VarnockResources
        SOURCES ${VARNOCK_RESOURCE_FILES})
    set_target_properties(VarnockResources PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(Varnock PRIVATE VarnockResources)
endif()
