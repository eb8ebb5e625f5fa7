# The user's own routine files: which routines they really give the program, found out from the
# link, and a stop before anything runs when a file gives none of them (the project's C++
# versions would be checked in their place without a word). Included from cmake/routines.cmake.

set(ROUTINE_NAMES count_length copy_into upper_to_scratch upper_in_place)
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
set(routine_types_checked OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm" AND CMAKE_READELF)
    set(routine_types_checked ON)
endif()

# The template filled in with an empty origin for each routine stands in wherever the routines
# are the project's own.
set(routine_origins_none ${CMAKE_BINARY_DIR}/routine_origins_none.cpp)
list(LENGTH ROUTINE_NAMES ORIGIN_COUNT)
set(ORIGIN_ROWS "")
foreach(routine IN LISTS ROUTINE_NAMES)
    string(APPEND ORIGIN_ROWS "        {\"${routine}\", \"\"},\n")
endforeach()
string(REGEX REPLACE "\n$" "" ORIGIN_ROWS "${ORIGIN_ROWS}")
configure_file(${PROJECT_SOURCE_DIR}/checker/routine_origins.cpp.in ${routine_origins_none} @ONLY)

# add_user_routines(LIBRARY FILES... [ORIGINS_TEXT FILE]): an object library of the user's files
# named LIBRARY, checked once compiled (cmake/check_user_routines.cmake), and its origins found
# out from a small program linked on it, for add_routine_origins(); ORIGINS_TEXT also gets them
# as text, one routine a line.
function(add_user_routines library)
    cmake_parse_arguments(PARSE_ARGV 1 user "" "ORIGINS_TEXT" "")
    set(files ${user_UNPARSED_ARGUMENTS})
    add_library(${library} OBJECT ${files})
    # C, C++, GNU assembly and NASM in one library: the program is linked as C++ whatever it holds.
    set_target_properties(${library} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${library} PRIVATE ${PROJECT_SOURCE_DIR}/routines)
    keep_loops_as_written(${library})

    set(work ${CMAKE_CURRENT_BINARY_DIR}/${library}_origins)
    string(JOIN | sources ${files})
    string(JOIN | routines ${ROUTINE_NAMES})
    set(objects $<JOIN:$<TARGET_OBJECTS:${library}>,|>)

    add_custom_command(OUTPUT ${work}/symbols_checked
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DREADELF=${CMAKE_READELF}
                -DTYPES_CHECKED=${routine_types_checked} -DSYMBOL_PREFIX=${routine_symbol_prefix}
                -DSOURCES=${sources} -DOBJECTS=${objects} -DROUTINES=${routines}
                -DSTAMP=${work}/symbols_checked
                -P ${PROJECT_SOURCE_DIR}/cmake/check_user_routines.cmake
        DEPENDS $<TARGET_OBJECTS:${library}> ${PROJECT_SOURCE_DIR}/cmake/check_user_routines.cmake
                ${PROJECT_SOURCE_DIR}/cmake/user_routine_files.cmake
        COMMENT "Checking which routines ${library} defines"
        VERBATIM)
    add_custom_target(${library}_checked DEPENDS ${work}/symbols_checked)
    add_dependencies(${library}_checked ${library})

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
        COMMAND ${CMAKE_COMMAND} -DMAP=${map} -DNM=${CMAKE_NM} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                -DSYMBOL_PREFIX=${routine_symbol_prefix} -DSOURCES=${sources} -DOBJECTS=${objects}
                -DROUTINES=${routines} -DNAMED_FROM=${ROUTINES_NAMED_FROM}
                -DTEMPLATE=${PROJECT_SOURCE_DIR}/checker/routine_origins.cpp.in
                -DSOURCE_OUT=${origins} -DTEXT_OUT=${text}
                -P ${PROJECT_SOURCE_DIR}/cmake/write_routine_origins.cmake
        DEPENDS ${origins_depend} $<TARGET_OBJECTS:${library}>
                ${PROJECT_SOURCE_DIR}/cmake/write_routine_origins.cmake
                ${PROJECT_SOURCE_DIR}/cmake/user_routine_files.cmake
                ${PROJECT_SOURCE_DIR}/checker/routine_origins.cpp.in
        COMMENT "Finding out where the routines of ${library} come from"
        VERBATIM)
    add_custom_target(${library}_origins DEPENDS ${origins} ${text})
    add_dependencies(${library}_origins ${library}_checked)
    set_property(TARGET ${library} PROPERTY ROUTINE_ORIGINS_SOURCE ${origins})
endfunction()

# add_routine_origins(TARGET [LIBRARY]): gives TARGET its routine_origin(), from LIBRARY when
# that was made by add_user_routines(), else the one that names no origin.
function(add_routine_origins target)
    set(origins ${routine_origins_none})
    if(ARGC GREATER 1 AND TARGET ${ARGV1})
        get_target_property(made ${ARGV1} ROUTINE_ORIGINS_SOURCE)
        if(made)
            set(origins ${made})
            add_dependencies(${target} ${ARGV1}_origins)
        endif()
    endif()
    target_sources(${target} PRIVATE ${origins})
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
