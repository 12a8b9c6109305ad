# Precompiled headers. Most of a file's compile time goes into parsing Qt's headers; every
# target that uses Qt Widgets reads them from one precompiled header built once (kw_pch), and
# the test programs from a second one that adds GoogleTest (kw_pch_tests), instead of each file
# parsing them again. The precompiled headers are built with the definitions that every such
# target has; GCC checks that the options match and otherwise reads the headers themselves
# (-Winvalid-pch says so).
#
# kalmora_precompile_headers() is called once, after every target is defined.

option(KALMORA_PCH "Precompile the common Qt and test headers once for all targets" ON)

set(_kalmora_pch_dir ${CMAKE_CURRENT_LIST_DIR}/pch)

# Every target defined in DIR and its sub-folders.
function(_kalmora_targets_in dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        _kalmora_targets_in(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The libraries whose usage requirements (include folders, definitions) reach TARGET: what it
# links, and what those pass on publicly, recursively. Links only for linking
# ($<LINK_ONLY:...>) pass nothing on.
function(_kalmora_usage_of target out)
    get_target_property(direct ${target} LINK_LIBRARIES)
    set(seen)
    set(queue)
    if(direct)
        set(queue ${direct})
    endif()
    while(queue)
        list(POP_FRONT queue lib)
        if(lib MATCHES "^\\$<" OR lib IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${lib})
        if(TARGET ${lib})
            get_target_property(passed ${lib} INTERFACE_LINK_LIBRARIES)
            if(passed)
                list(APPEND queue ${passed})
            endif()
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(kalmora_precompile_headers)
    if(NOT KALMORA_PCH)
        return()
    endif()
    _kalmora_targets_in(${CMAKE_SOURCE_DIR} targets)

    add_library(kw_pch STATIC ${_kalmora_pch_dir}/anchor.cpp)
    target_link_libraries(kw_pch PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
    target_precompile_headers(kw_pch PRIVATE ${_kalmora_pch_dir}/qt_widgets.h)

    find_package(GTest REQUIRED)
    add_library(kw_pch_tests STATIC ${_kalmora_pch_dir}/anchor.cpp)
    target_link_libraries(kw_pch_tests PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets GTest::gtest GTest::gmock)
    target_precompile_headers(kw_pch_tests PRIVATE ${_kalmora_pch_dir}/tests.h)
    target_compile_options(kw_pch_tests PRIVATE ${KALMORA_TEST_COMPILE_OPTIONS})

    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        _kalmora_usage_of(${target} usage)
        if(NOT "Qt6::Widgets" IN_LIST usage)
            continue()
        endif()
        if("GTest::gtest" IN_LIST usage)
            target_precompile_headers(${target} REUSE_FROM kw_pch_tests)
        else()
            target_precompile_headers(${target} REUSE_FROM kw_pch)
        endif()
    endforeach()
endfunction()
