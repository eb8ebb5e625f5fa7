# The table of targets (targets/targets.txt), read where the build needs it: a cross build's
# toolchain file, before the project's languages are enabled, and the folder of the target's own
# files. Each row's first three columns are all that CMake reads.
set(targets_folder ${CMAKE_CURRENT_LIST_DIR}/../targets)
file(READ ${targets_folder}/targets.txt targets_table)
# One match a row: "\nNAME FOLDER BUILT_FOR", none of which holds a blank or a ';'.
string(REGEX MATCHALL "\n[^# \n]+ +[^ \n]+ +[^ \n]+" target_rows "${targets_table}")

# The toolchain file of the target named, in its folder; none for a target built only natively.
function(toolchain_of name result)
    foreach(row IN LISTS target_rows)
        if(row MATCHES "^\n${name} +([^ ]+) ")
            set(toolchain ${targets_folder}/${CMAKE_MATCH_1}/toolchain.cmake)
            if(EXISTS ${toolchain})
                set(${result} ${toolchain} PARENT_SCOPE)
            endif()
            return()
        endif()
    endforeach()
    string(REGEX MATCHALL "\n[^ ]+" names "${target_rows}")
    string(REPLACE "\n" " " names "${names}")
    message(FATAL_ERROR "CROSS_TARGET=${name} is no target of targets/targets.txt; the targets are:${names}")
endfunction()

# The folder of the target that a build for this system and processor is, empty when none is.
function(folder_built_for system processor result)
    foreach(row IN LISTS target_rows)
        string(REGEX MATCH "^\n[^ ]+ +([^ ]+) +([^ ]+)$" fields "${row}")
        set(folder ${CMAKE_MATCH_1})
        if("${system}/${processor}" MATCHES "${CMAKE_MATCH_2}")
            set(${result} ${folder} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${result} "" PARENT_SCOPE)
endfunction()
