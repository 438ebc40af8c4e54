# Adds the JUCE modules from a patched copy of the distribution's modules, in place of find_package(JUCE).
#
# The distribution's modules are copied into the build tree at configure time, the project's patches in
# patches/juce/*.patch are applied to the copy, and each module is added with juce_add_module under the juce
# namespace, as the distribution's own JUCEConfig.cmake does for its installed tree. Every target that uses a
# juce:: module therefore compiles the patched sources. A changed, added or removed patch reconfigures; files a
# patch touches (now or before) get a new time, so only the translation units that include them rebuild.

set(OSTREL_JUCE_MODULES_SOURCE "/usr/share/juce/modules" CACHE PATH "The distribution's JUCE modules")
file(GLOB _ostrel_juce_configs "/usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake" "/usr/lib/cmake/JUCE-*/JUCEConfig.cmake")
list(SORT _ostrel_juce_configs)
list(GET _ostrel_juce_configs -1 _ostrel_juce_config)
if(NOT _ostrel_juce_config OR NOT EXISTS "${OSTREL_JUCE_MODULES_SOURCE}/juce_core/juce_core.h")
    message(FATAL_ERROR "JUCE not found: install juce-modules-source (scripts/setup.sh)")
endif()
get_filename_component(OSTREL_JUCE_CMAKE_DIR "${_ostrel_juce_config}" DIRECTORY)

# The modules this build uses, with everything they depend on.
set(OSTREL_JUCE_MODULES
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_plugin_client juce_audio_processors
    juce_audio_utils juce_core juce_data_structures juce_events juce_graphics juce_gui_basics juce_gui_extra)

set(OSTREL_JUCE_PATCH_DIR "${CMAKE_CURRENT_LIST_DIR}/../patches/juce")
file(GLOB OSTREL_JUCE_PATCHES CONFIGURE_DEPENDS "${OSTREL_JUCE_PATCH_DIR}/*.patch")
list(SORT OSTREL_JUCE_PATCHES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${OSTREL_JUCE_PATCHES})

set(_ostrel_juce_root "${CMAKE_BINARY_DIR}/juce-patched")
set(_ostrel_juce_copy "${_ostrel_juce_root}/modules")

# What the copy is made of: the source tree, the module list and every patch's text.
set(_ostrel_juce_recipe "${OSTREL_JUCE_MODULES_SOURCE};${OSTREL_JUCE_MODULES}")
set(_ostrel_juce_touched)
foreach(_patch IN LISTS OSTREL_JUCE_PATCHES)
    file(READ "${_patch}" _text)
    string(APPEND _ostrel_juce_recipe ";${_text}")
    string(REGEX MATCHALL "\n\\+\\+\\+ b/[^\t\n]+" _names "\n${_text}")
    foreach(_name IN LISTS _names)
        string(REGEX REPLACE "^\n\\+\\+\\+ b/" "" _name "${_name}")
        list(APPEND _ostrel_juce_touched "${_name}")
    endforeach()
endforeach()
string(MD5 _ostrel_juce_stamp "${_ostrel_juce_recipe}")

set(_stamp_file "${_ostrel_juce_root}/stamp")
set(_touched_file "${_ostrel_juce_root}/touched")
set(_old_stamp "")
if(EXISTS "${_stamp_file}")
    file(READ "${_stamp_file}" _old_stamp)
endif()

if(NOT _old_stamp STREQUAL _ostrel_juce_stamp)
    set(_previously_touched)
    if(EXISTS "${_touched_file}")
        file(STRINGS "${_touched_file}" _previously_touched)
    endif()
    file(REMOVE "${_stamp_file}")
    file(REMOVE_RECURSE "${_ostrel_juce_copy}")
    file(MAKE_DIRECTORY "${_ostrel_juce_copy}")
    # Copies keep the distribution's file times, so an unchanged file does not rebuild.
    foreach(_module IN LISTS OSTREL_JUCE_MODULES)
        file(COPY "${OSTREL_JUCE_MODULES_SOURCE}/${_module}" DESTINATION "${_ostrel_juce_copy}")
    endforeach()
    foreach(_patch IN LISTS OSTREL_JUCE_PATCHES)
        execute_process(COMMAND patch -p1 --batch --forward --no-backup-if-mismatch -d "${_ostrel_juce_copy}" -i "${_patch}"
                        RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
        if(NOT _result EQUAL 0)
            message(FATAL_ERROR "The JUCE patch ${_patch} does not apply:\n${_out}")
        endif()
    endforeach()
    set(_retime ${_ostrel_juce_touched} ${_previously_touched})
    list(REMOVE_DUPLICATES _retime)
    foreach(_name IN LISTS _retime)
        if(EXISTS "${_ostrel_juce_copy}/${_name}")
            file(TOUCH "${_ostrel_juce_copy}/${_name}")
        endif()
    endforeach()
    string(REPLACE ";" "\n" _touched_text "${_ostrel_juce_touched}")
    file(WRITE "${_touched_file}" "${_touched_text}\n")
    file(WRITE "${_stamp_file}" "${_ostrel_juce_stamp}")
    list(LENGTH OSTREL_JUCE_PATCHES _count)
    message(STATUS "JUCE modules copied to ${_ostrel_juce_copy} with ${_count} patch(es) applied")
endif()

# What the distribution's JUCEConfig.cmake does, on the copy.
include("${OSTREL_JUCE_CMAKE_DIR}/LV2_HELPER.cmake")
if(NOT TARGET juce::juceaide)
    find_program(OSTREL_JUCEAIDE juceaide PATHS ${OSTREL_JUCE_CMAKE_DIR}/../../juce NO_DEFAULT_PATH REQUIRED)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${OSTREL_JUCEAIDE}")
endif()
set(JUCE_MODULES_DIR "${_ostrel_juce_copy}" CACHE INTERNAL "The path to JUCE modules")
include("${OSTREL_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake")
include("${OSTREL_JUCE_CMAKE_DIR}/JUCEUtils.cmake")
foreach(_module IN LISTS OSTREL_JUCE_MODULES)
    juce_add_module("${_ostrel_juce_copy}/${_module}" ALIAS_NAMESPACE juce)
endforeach()
