# Which implementation of the four routines everything is built on: ROUTINES is `cpp` (the
# project's C++ versions), `asm` (the project's assembly file for the target's calling
# convention), or a list of the user's own files. Included from the top level, since the
# languages those files need can only be enabled there.
set(ROUTINES cpp CACHE STRING
    "The routines to build on: cpp, asm, or a list of your own .c, .cpp, .S, .s or .asm files")

# The calling convention of the target, which names its folder below targets/; empty where the
# project has no assembly for it.
set(ROUTINES_CONVENTION "")
if(NOT MSVC)
    folder_built_for(${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR} ROUTINES_CONVENTION)
endif()
set(TARGET_FOLDER ${PROJECT_SOURCE_DIR}/targets/${ROUTINES_CONVENTION})
if(ROUTINES_CONVENTION)
    enable_language(ASM)
endif()

set(ROUTINES_FILES "")
if(ROUTINES STREQUAL "asm")
    if(NOT ROUTINES_CONVENTION)
        if(MSVC)
            set(why "MSVC has no GNU assembler; build with mingw-w64 or clang instead")
        else()
            set(why "the project has no assembly for ${CMAKE_SYSTEM_PROCESSOR}")
        endif()
        message(FATAL_ERROR "ROUTINES=asm: ${why}. ROUTINES=cpp or your own files still work.")
    endif()
    set(ROUTINES_FILES ${TARGET_FOLDER}/routines.S)
elseif(NOT ROUTINES STREQUAL "cpp")
    foreach(file IN LISTS ROUTINES)
        # A relative path is taken from the project's root, where the README's commands run.
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${PROJECT_SOURCE_DIR} NORMALIZE
                   OUTPUT_VARIABLE path)
        if(NOT EXISTS ${path} OR IS_DIRECTORY ${path})
            message(FATAL_ERROR "ROUTINES names ${file}, which is not a file (looked for ${path})")
        endif()
        cmake_path(GET path EXTENSION LAST_ONLY extension)
        if(extension STREQUAL ".c")
            enable_language(C)
        elseif(extension MATCHES "^\\.(cpp|cc|cxx)$")
        elseif(extension MATCHES "^\\.(S|s)$")
            if(MSVC)
                message(FATAL_ERROR "ROUTINES: ${file} is GNU assembly, which MSVC cannot build")
            endif()
            enable_language(ASM)
        elseif(extension STREQUAL ".asm")
            include(CheckLanguage)
            check_language(ASM_NASM)
            if(NOT CMAKE_ASM_NASM_COMPILER)
                message(FATAL_ERROR "ROUTINES: ${file} needs NASM, which was not found "
                                    "(Debian: apt-get install nasm)")
            endif()
            enable_language(ASM_NASM)
        else()
            message(FATAL_ERROR "ROUTINES: ${file} is not a .c, .cpp, .S, .s or .asm file")
        endif()
        list(APPEND ROUTINES_FILES ${path})
    endforeach()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/routine_origins.cmake)
