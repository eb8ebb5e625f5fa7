# The judge (judge/) and the witness hosts it calls the routines in. The judge holds no code of
# the student's and runs on this machine, cross build or not: like routine_files, it is
# configured here, once, in a build of its own with this machine's compiler, and built before
# its first use and after each change to it. A witness host is built for the target, on the
# routines and judge/witness_host.c alone. Included from checker/CMakeLists.txt.

set(judge_source ${PROJECT_SOURCE_DIR}/judge)
set(judge_build ${CMAKE_BINARY_DIR}/host-judge)
set(JUDGE_PROGRAM ${judge_build}/judge CACHE INTERNAL "The judge, built for this machine")
include(${CMAKE_CURRENT_LIST_DIR}/host_build.cmake)
configure_for_this_machine(${judge_source} ${judge_build} judge/)
file(GLOB judge_sources CONFIGURE_DEPENDS ${judge_source}/*.cpp ${judge_source}/*.h
     ${PROJECT_SOURCE_DIR}/targets/*/witness.h)
# The checker's word helpers the judge compiles in, which change it as much as its own files.
list(APPEND judge_sources ${PROJECT_SOURCE_DIR}/checker/words.cpp
     ${PROJECT_SOURCE_DIR}/checker/words.h ${PROJECT_SOURCE_DIR}/checker/system_call_names.cpp
     ${PROJECT_SOURCE_DIR}/checker/system_call_names.h
     ${PROJECT_SOURCE_DIR}/checker/signal_names_posix.cpp
     ${PROJECT_SOURCE_DIR}/checker/signal_names_posix.h)
add_custom_command(OUTPUT ${JUDGE_PROGRAM}
    COMMAND ${CMAKE_COMMAND} --build ${judge_build}
    COMMAND ${CMAKE_COMMAND} -E touch ${JUDGE_PROGRAM}
    DEPENDS ${judge_sources} ${judge_source}/CMakeLists.txt
            ${PROJECT_SOURCE_DIR}/targets/targets.txt
            ${PROJECT_SOURCE_DIR}/routines/routine_list.def
    COMMENT "Building the judge for this machine"
    VERBATIM)
add_custom_target(judge_built ALL DEPENDS ${JUDGE_PROGRAM})

# witness_host_<name>: the witness host on the routines of check_routines_<name> (its own
# objects, the project's C++ routines for the rest); witness_host itself on the chosen routines.
enable_language(C)
function(add_witness_host name)
    set(target witness_host_${name})
    if(name STREQUAL "chosen")
        set(target witness_host)
    endif()
    add_executable(${target} ${PROJECT_SOURCE_DIR}/judge/witness_host.c)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/grade
        ${PROJECT_SOURCE_DIR}/routines)
    if(TARGET check_routines_${name}_routines)
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:check_routines_${name}_routines>)
    endif()
    if(name STREQUAL "chosen")
        target_link_libraries(${target} PRIVATE routines)
    else()
        target_link_libraries(${target} PRIVATE routines_cpp)
    endif()
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()
add_witness_host(chosen)
