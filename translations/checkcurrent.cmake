# Runs lupdate as the lupdate target does, but on copies of the .ts files, and fails when that
# changes any of them: a user text added, changed or removed in the sources without
# "cmake --build BUILD --target lupdate".
# cmake -DLUPDATE=... -DOPTIONS=a|b -DSOURCES=DIR -DTS_FILES=x.ts|y.ts -DWORK_DIR=... -P this
string(REPLACE "|" ";" options "${OPTIONS}")
string(REPLACE "|" ";" ts_files "${TS_FILES}")

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(copies "")
foreach(ts IN LISTS ts_files)
    get_filename_component(name ${ts} NAME)
    configure_file(${ts} ${WORK_DIR}/${name} COPYONLY)
    list(APPEND copies ${WORK_DIR}/${name})
endforeach()

execute_process(COMMAND ${LUPDATE} ${options} ${SOURCES} -ts ${copies}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${status}):\n${output}${errors}")
endif()

# A tr() of a free function has no class that lupdate can see, so its text is missing from the
# files: named here, for the code to give it one (Q_DECLARE_TR_FUNCTIONS or
# QCoreApplication::translate with the context spelt out).
string(REGEX MATCHALL "[^\n]*cannot be called without context[^\n]*" lost "${errors}")
if(lost)
    string(REPLACE ";" "\n  " lost "${lost}")
    message(WARNING "lupdate finds no context for these texts, which are therefore not in the "
                    "translations:\n  ${lost}")
endif()

set(problems "")

foreach(ts IN LISTS ts_files)
    get_filename_component(name ${ts} NAME)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ts} ${WORK_DIR}/${name}
                    RESULT_VARIABLE differs)
    if(differs)
        find_program(DIFF diff)
        if(DIFF)
            execute_process(COMMAND ${DIFF} -u ${ts} ${WORK_DIR}/${name})
        endif()
        string(APPEND problems "translations/${name} is not current (what lupdate changes is "
                               "above): run \"cmake --build BUILD --target lupdate\" and "
                               "translate what is new.\n")
    endif()
endforeach()

if(problems)
    message(FATAL_ERROR "${problems}")
endif()
message(STATUS "translations current: ${ts_files}")
