# The user's own routine files: which routines they really give the program, found out from the
# link, and a stop before anything runs when a file gives none of them (the project's C++
# versions would be checked in their place without a word). Included from cmake/routines.cmake.
# What is found out, and how, is tools/routine_files' work; this file wires it into the build.

set(ROUTINES_NAMED_FROM ${PROJECT_SOURCE_DIR} CACHE PATH
    "Where the names of the ROUTINES files are shown from: the folder you named them in")

# Mach-O gives every C symbol a leading underscore; the ELF and x86-64 Windows targets do not.
set(routine_symbol_prefix "")
if(APPLE)
    set(routine_symbol_prefix _)
endif()

# The linker's map with its cross-reference table names the file that defines each symbol (GNU
# ld, mingw-w64's ld and lld); where the linker writes no such map, as on macOS, the origins
# come from the symbols of the user's objects instead.
set(routine_origins_from_map OFF)
if(NOT MSVC)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "LINKER:--cref" ROUTINES_LINKER_WRITES_CROSS_REFERENCES)
    set(routine_origins_from_map ${ROUTINES_LINKER_WRITES_CROSS_REFERENCES})
endif()

# On 32-bit ARM a routine must be typed as a function for a call from Thumb code to enter it in
# its own instruction set; readelf shows the type.
set(routine_types_readelf "")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm" AND CMAKE_READELF)
    set(routine_types_readelf ${CMAKE_READELF})
endif()

# routine_files runs on this machine, cross build or not: it is configured here, once, in a
# build of its own with this machine's compiler (the target's toolchain, its flags and the
# sanitizers left out), and built by the build before its first use and after each change to it.
set(routine_files_source ${PROJECT_SOURCE_DIR}/tools/routine_files)
set(routine_files_build ${CMAKE_BINARY_DIR}/host-tools)
set(routine_files_program ${routine_files_build}/routine_files)
if(CMAKE_HOST_WIN32)
    string(APPEND routine_files_program .exe)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/host_build.cmake)
configure_for_this_machine(${routine_files_source} ${routine_files_build} tools/routine_files
    -DROUTINE_LIST_DIR=${PROJECT_SOURCE_DIR}/routines)
file(GLOB routine_files_sources CONFIGURE_DEPENDS ${routine_files_source}/*.cpp
     ${routine_files_source}/*.h)
# Its own build knows what it must compile again; the touch tells this one that it ran.
add_custom_command(OUTPUT ${routine_files_program}
    COMMAND ${CMAKE_COMMAND} --build ${routine_files_build}
    COMMAND ${CMAKE_COMMAND} -E touch ${routine_files_program}
    DEPENDS ${routine_files_sources} ${routine_files_source}/CMakeLists.txt
            ${PROJECT_SOURCE_DIR}/routines/routine_list.def
    COMMENT "Building routine_files for this machine"
    VERBATIM)
add_custom_target(routine_files_built DEPENDS ${routine_files_program})

# The routine_origin() that names no origin stands in wherever the routines are the project's
# own.
set(routine_origins_template ${PROJECT_SOURCE_DIR}/checker/routine_origins.cpp.in)
set(routine_origins_none ${CMAKE_BINARY_DIR}/routine_origins_none.cpp)
add_custom_command(OUTPUT ${routine_origins_none}
    COMMAND ${routine_files_program} no-origins --template=${routine_origins_template}
            --source-out=${routine_origins_none}
    DEPENDS ${routine_files_program} ${routine_origins_template}
    VERBATIM)
add_custom_target(routine_origins_none DEPENDS ${routine_origins_none})
add_dependencies(routine_origins_none routine_files_built)

# add_user_routines(LIBRARY FILES... [ORIGINS_TEXT FILE]): an object library of the user's files
# named LIBRARY, checked once compiled, and its origins found out from a small program linked on
# it, for add_routine_origins(); ORIGINS_TEXT also gets them as text, one routine a line.
function(add_user_routines library)
    cmake_parse_arguments(PARSE_ARGV 1 user "" "ORIGINS_TEXT" "")
    set(files ${user_UNPARSED_ARGUMENTS})
    add_library(${library} OBJECT ${files})
    # C, C++, GNU assembly and NASM in one library: the program is linked as C++ whatever it holds.
    set_target_properties(${library} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${library} PRIVATE ${PROJECT_SOURCE_DIR}/routines)
    keep_loops_as_written(${library})

    # Each file and object its own argument, whatever its path holds.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${library}_origins)
    list(TRANSFORM files PREPEND --source= OUTPUT_VARIABLE sources)
    set(objects "--object=$<JOIN:$<TARGET_OBJECTS:${library}>,$<SEMICOLON>--object=>")

    add_custom_command(OUTPUT ${work}/symbols_checked
        COMMAND ${routine_files_program} check --nm=${CMAKE_NM} --readelf=${routine_types_readelf}
                --symbol-prefix=${routine_symbol_prefix} ${sources} "${objects}"
                --stamp=${work}/symbols_checked
        DEPENDS $<TARGET_OBJECTS:${library}> ${routine_files_program}
        COMMENT "Checking which routines ${library} defines"
        COMMAND_EXPAND_LISTS VERBATIM)
    add_custom_target(${library}_checked DEPENDS ${work}/symbols_checked)
    add_dependencies(${library}_checked ${library} routine_files_built)

    set(map "")
    set(origins_depend "")
    if(routine_origins_from_map)
        if(NOT TARGET routine_origins_probe)
            add_library(routine_origins_probe OBJECT
                ${PROJECT_SOURCE_DIR}/checker/routine_origins_probe.cpp)
            target_include_directories(routine_origins_probe PRIVATE ${PROJECT_SOURCE_DIR}/routines)
        endif()
        set(map ${work}/probe.map)
        add_executable(${library}_probe
            $<TARGET_OBJECTS:routine_origins_probe> $<TARGET_OBJECTS:${library}>)
        target_link_libraries(${library}_probe PRIVATE routines_cpp)
        target_link_options(${library}_probe PRIVATE "LINKER:-Map=${map}" "LINKER:--cref")
        set_target_properties(${library}_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${work})
        add_dependencies(${library}_probe ${library}_checked)
        set(origins_depend ${library}_probe)
    endif()

    set(origins ${work}/routine_origins.cpp)
    set(text ${user_ORIGINS_TEXT})
    if(NOT text)
        set(text ${work}/routine_origins.txt)
    endif()
    add_custom_command(OUTPUT ${origins} ${text}
        COMMAND ${routine_files_program} origins --map=${map} --build-dir=${CMAKE_BINARY_DIR}
                --nm=${CMAKE_NM} --symbol-prefix=${routine_symbol_prefix}
                --named-from=${ROUTINES_NAMED_FROM} --template=${routine_origins_template}
                --source-out=${origins} --text-out=${text} ${sources} "${objects}"
        DEPENDS ${origins_depend} $<TARGET_OBJECTS:${library}> ${routine_files_program}
                ${routine_origins_template}
        COMMENT "Finding out where the routines of ${library} come from"
        COMMAND_EXPAND_LISTS VERBATIM)
    add_custom_target(${library}_origins DEPENDS ${origins} ${text})
    add_dependencies(${library}_origins ${library}_checked)
    set_property(TARGET ${library} PROPERTY ROUTINE_ORIGINS_SOURCE ${origins})
endfunction()

# add_routine_origins(TARGET [LIBRARY]): gives TARGET its routine_origin(), from LIBRARY when
# that was made by add_user_routines(), else the one that names no origin.
function(add_routine_origins target)
    set(origins ${routine_origins_none})
    set(made_by routine_origins_none)
    if(ARGC GREATER 1 AND TARGET ${ARGV1})
        get_target_property(made ${ARGV1} ROUTINE_ORIGINS_SOURCE)
        if(made)
            set(origins ${made})
            set(made_by ${ARGV1}_origins)
        endif()
    endif()
    target_sources(${target} PRIVATE ${origins})
    add_dependencies(${target} ${made_by})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/checker)
endfunction()

# link_user_routines(TARGET FILES...): links TARGET on the files given, checked, with their
# origins; with no files, on none, and routine_origin() names none.
function(link_user_routines target)
    if(ARGN)
        add_user_routines(${target}_routines ${ARGN})
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_routines>)
        add_routine_origins(${target} ${target}_routines)
    else()
        add_routine_origins(${target})
    endif()
endfunction()
