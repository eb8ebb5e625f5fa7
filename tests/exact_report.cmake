# Runs PROGRAM (through EMULATOR, its words joined by `|`, when set) and expects standard output
# to be the text of the file EXPECTED exactly, and the exit status STATUS.
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM} OUTPUT_VARIABLE report RESULT_VARIABLE status)
string(REPLACE "\r" "" report "${report}")
file(READ ${EXPECTED} expected)
if(NOT report STREQUAL expected)
    message(FATAL_ERROR "expected:\n${expected}got:\n${report}")
endif()
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
