# Fails when an object file needs any symbol from outside: the routines call nothing else.
foreach(object IN LISTS OBJECTS)
    execute_process(COMMAND ${NM} --undefined-only ${object}
        OUTPUT_VARIABLE undefined RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} could not read ${object}")
    endif()
    if(NOT undefined STREQUAL "")
        message(FATAL_ERROR "${object} calls outside itself:\n${undefined}")
    endif()
    message(STATUS "${object}: no undefined symbols")
endforeach()
