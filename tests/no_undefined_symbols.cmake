# Fails when an object file needs any symbol from outside: the routines call nothing else.
foreach(object IN LISTS OBJECTS)
    execute_process(COMMAND ${NM} --undefined-only ${object}
        OUTPUT_VARIABLE undefined RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} could not read ${object}")
    endif()
    # Position-independent code finds its own data through a base the linker itself defines
    # (the GOT on 32-bit x86, gp's value on MIPS): a name, not a routine called.
    string(REGEX REPLACE "[ \t]+U (_GLOBAL_OFFSET_TABLE_|_gp_disp|__gnu_local_gp)\n" ""
           undefined "${undefined}")
    if(NOT undefined STREQUAL "")
        message(FATAL_ERROR "${object} calls outside itself:\n${undefined}")
    endif()
    message(STATUS "${object}: no undefined symbols")
endforeach()
