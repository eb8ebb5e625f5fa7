# A program that runs on this machine, cross build or not (routine_files, the judge): configured
# once, in a build of its own with this machine's compiler, the target's toolchain, its flags and
# the sanitizers left out. Its build is then made by the caller's custom command.
function(configure_for_this_machine source build what)
    if(EXISTS ${build}/CMakeCache.txt)
        return()
    endif()
    set(host_compiler "")
    set(target_environment --unset=CMAKE_TOOLCHAIN_FILE)
    if(CMAKE_CROSSCOMPILING)
        list(APPEND target_environment --unset=CXX --unset=CXXFLAGS --unset=LDFLAGS)
    else()
        set(host_compiler -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ${target_environment}
                ${CMAKE_COMMAND} -S ${source} -B ${build}
                -G ${CMAKE_GENERATOR} -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
                -DCMAKE_BUILD_TYPE=Release ${ARGN} ${host_compiler}
        OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        file(REMOVE ${build}/CMakeCache.txt)
        message(FATAL_ERROR "${what} could not be configured for this machine:\n${output}")
    endif()
endfunction()
