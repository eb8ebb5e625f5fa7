# Compiles a small C++ file and the assembly files ASSEMBLY (joined by `|`) with the same
# hardening flags FLAGS (joined by `|`), and expects `readelf -n` to show on every assembly
# object the GNU properties it shows on the C++ object. The linker marks a program hardened
# only when every object it links is marked so; a linked program cannot show it here, since the
# system's own start files carry no such note.
# CXX and ASM: the compilers; INCLUDE: the directory of the trampolines' header; READELF;
# WORK_DIR: where the objects go.
string(REPLACE "|" ";" flags "${FLAGS}")
string(REPLACE "|" ";" assembly "${ASSEMBLY}")
file(MAKE_DIRECTORY ${WORK_DIR})

# The GNU properties `readelf -n` shows for an object, "none" when it carries no such note.
function(properties_of object out)
    execute_process(COMMAND ${READELF} -n --wide ${object}
        OUTPUT_VARIABLE notes RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${READELF} -n ${object} failed")
    endif()
    string(REGEX MATCHALL "Properties:[^\n]*" found "${notes}")
    if(NOT found)
        set(found none)
    endif()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(compile compiler source object)
    execute_process(COMMAND ${compiler} ${flags} -I${INCLUDE} -c ${source} -o ${object}
        ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${compiler} ${flags} -c ${source} failed:\n${errors}")
    endif()
endfunction()

# A call through a pointer, so that the compiler must protect both the call and the return.
file(WRITE ${WORK_DIR}/probe.cpp "int probe(int (*next)(int), int x) { return next(x) + 1; }\n")
compile(${CXX} ${WORK_DIR}/probe.cpp ${WORK_DIR}/probe.o)
properties_of(${WORK_DIR}/probe.o expected)
if(expected STREQUAL "none")
    message(FATAL_ERROR "C++ built with ${flags} carries no GNU property: nothing to compare")
endif()
message("C++ with ${flags}: ${expected}")

set(problems "")
foreach(source IN LISTS assembly)
    cmake_path(GET source FILENAME name)
    compile(${ASM} ${source} ${WORK_DIR}/${name}.o)
    properties_of(${WORK_DIR}/${name}.o found)
    message("${name}: ${found}")
    if(NOT found STREQUAL expected)
        string(APPEND problems "${name} carries `${found}`, the C++ object `${expected}`\n")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "${problems}")
endif()
