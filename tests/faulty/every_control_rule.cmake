# Fails unless each control rule of a convention (control_rules in its convention.h, or in the
# header of rules it includes) has a planted fault in FOLDER whose expected report begins with
# that rule's words (control_rule::broken): a rule added to a convention needs a routine that
# breaks it.
#
#   cmake -DHEADER=targets/<folder>/convention.h -DFOLDER=tests/faulty/<folder>
#         -P every_control_rule.cmake
cmake_minimum_required(VERSION 3.25)

file(READ ${HEADER} rules_text)
if(rules_text MATCHES "#include \"([^\"]*control_rules\\.h)\"")
    cmake_path(GET HEADER PARENT_PATH header_folder)
    file(READ ${header_folder}/${CMAKE_MATCH_1} rules_text)
endif()
# The rules' list runs from `control_rules` to the `}` that starts a line (`};`, or `}();` where
# a function fills it); each rule ends in its fault's words.
string(FIND "${rules_text}" "control_rules" start)
if(start LESS 0)
    message(FATAL_ERROR "${HEADER}: no control_rules found")
endif()
string(SUBSTRING "${rules_text}" ${start} -1 rules_text)
string(FIND "${rules_text}" "\n}" end)
string(SUBSTRING "${rules_text}" 0 ${end} rules_text)
# A rule's words may run over adjacent string literals, which C++ joins into one.
string(REGEX REPLACE "\"[ \t\r\n]+\"" "" rules_text "${rules_text}")
string(REGEX MATCHALL "\"[^\"]*\"sv}" rules "${rules_text}")

# What the planted faults' reports begin with, their patterns' escapes taken off.
file(GLOB expectations ${FOLDER}/*.expected)
set(planted_faults "")
foreach(expectation IN LISTS expectations)
    file(STRINGS ${expectation} fault REGEX "^fault: ")
    string(REGEX REPLACE "^fault: " "" fault "${fault}")
    string(REPLACE "\\" "" fault "${fault}")
    list(APPEND planted_faults "${fault}")
endforeach()

set(missing "")
foreach(rule IN LISTS rules)
    string(REGEX REPLACE "^\"(.*)\"sv}$" "\\1" words "${rule}")
    set(found FALSE)
    foreach(fault IN LISTS planted_faults)
        string(FIND "${fault}" "${words}" at)
        if(at EQUAL 0)
            set(found TRUE)
        endif()
    endforeach()
    if(NOT found)
        string(APPEND missing "  ${words}\n")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "No planted fault in ${FOLDER} is expected to be reported as:\n${missing}")
endif()
