# Each of our sources costs seconds to compile before its first line of our own: loading the
# precompiled JUCE headers. Compiling a folder's sources as one unit pays that once per batch.
#
# The batch files name their members relative to the project root, through an include path,
# rather than by absolute path (as CMake's own unity builds do): ccache rewrites the include
# path under its base folder, so clones and worktrees share the compiled batches.
#
# A source that relies on file-scope names another file of its folder also uses, or that has
# compile options of its own, is built alone: list it in VARNOCK_UNITY_SKIP or give it options.
set(VARNOCK_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch; 0 or 1 compiles each alone")

function(varnock_unity_batches target)
    if(VARNOCK_UNITY_BATCH_SIZE LESS_EQUAL 1)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(skipped ${target} VARNOCK_UNITY_SKIP)
    set(batched "")
    set(keys "")
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE)
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE ours)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE generated)
        if(NOT path MATCHES "\\.cpp$" OR NOT ours OR generated)
            continue()
        endif()
        file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
        get_source_file_property(options "${path}" COMPILE_OPTIONS)
        if(relative IN_LIST skipped OR options)
            continue()
        endif()
        get_filename_component(folder "${relative}" DIRECTORY)
        string(MAKE_C_IDENTIFIER "${folder}" key)
        list(APPEND keys ${key})
        list(APPEND members_${key} "${relative}")
        list(APPEND batched "${path}")
    endforeach()
    list(REMOVE_DUPLICATES keys)

    set(outputs "")
    foreach(key IN LISTS keys)
        list(LENGTH members_${key} total)
        math(EXPR last "${total} - 1")
        set(index 0)
        foreach(first RANGE 0 ${last} ${VARNOCK_UNITY_BATCH_SIZE})
            list(SUBLIST members_${key} ${first} ${VARNOCK_UNITY_BATCH_SIZE} members)
            list(TRANSFORM members REPLACE "(.+)" "#include \"\\1\"\n")
            string(JOIN "" content ${members})
            set(output "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}/${key}_${index}.cpp")
            # Written only when its list changes, so a reconfigure rebuilds nothing.
            file(CONFIGURE OUTPUT "${output}" CONTENT "${content}" @ONLY)
            list(APPEND outputs "${output}")
            math(EXPR index "${index} + 1")
        endforeach()
    endforeach()

    # The members stay in the target, so editors and tools still see them, but only their
    # batch compiles them.
    set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${outputs})
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
endfunction()
