# Runs PROGRAM with ARGUMENTS (through EMULATOR; the words of each joined by `|`) and expects
# standard output to be the text of the file EXPECTED exactly, and the exit status STATUS.
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
execute_process(COMMAND ${emulator} ${PROGRAM} ${arguments} OUTPUT_VARIABLE report
    RESULT_VARIABLE status)
string(REPLACE "\r" "" report "${report}")
file(READ ${EXPECTED} expected)
if(NOT report STREQUAL expected)
    message(FATAL_ERROR "expected:\n${expected}got:\n${report}")
endif()
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
