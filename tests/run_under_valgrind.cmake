# Runs the program under valgrind with a piped line and no terminal at all (a new session), and
# fails on any error valgrind finds or any change in what the program shows and gives back.
file(WRITE typed_line.txt "ciao\n")
execute_process(
    COMMAND setsid --wait ${VALGRIND} --quiet --error-exitcode=99 --leak-check=full
            --errors-for-leak-kinds=all ${PROGRAM}
    INPUT_FILE typed_line.txt
    OUTPUT_VARIABLE shown
    ERROR_VARIABLE reported
    RESULT_VARIABLE status)
set(expected
    "Test della funzione assembly di calcolo della lunghezza di una stringa:\n"
    "Fornisci la stringa:  \n\nLa lunghezza della stringa ciao e': 4\n\n"
    "La copia della stringa ciao e' ciao.\n"
    "La stringa ciao in maiuscolo risulta: CIAO\n\n"
    "La stringa in maiuscolo risulta: CIAO (funzione semplificata)")
string(CONCAT expected ${expected})
if(NOT status EQUAL 255)
    message(FATAL_ERROR "exit status ${status}, not 255 (no terminal); valgrind said:\n${reported}")
endif()
if(NOT reported STREQUAL "")
    message(FATAL_ERROR "valgrind said:\n${reported}")
endif()
if(NOT shown STREQUAL expected)
    message(FATAL_ERROR "the program showed:\n${shown}")
endif()
