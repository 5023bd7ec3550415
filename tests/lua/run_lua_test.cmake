# Runs one Lua test file in the runner with fresh folders; the runner must exit with EXPECT_RC
# (0 by default) and, when EXPECT_LOG is given, its log must contain that text. INPUT names an
# optional input timeline for --input. PACKAGE_FROM names a folder whose files become the package
# data folder, zipped into package.zip when PACKAGE_ZIP is on.
if(NOT DEFINED EXPECT_RC)
    set(EXPECT_RC 0)
endif()
set(extra "")
if(DEFINED INPUT AND NOT INPUT STREQUAL "")
    set(extra --input ${INPUT})
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/package ${WORK}/data ${WORK}/app)
set(package ${WORK}/package)
if(DEFINED PACKAGE_FROM AND NOT PACKAGE_FROM STREQUAL "")
    file(GLOB_RECURSE package_files RELATIVE ${PACKAGE_FROM} ${PACKAGE_FROM}/*)
    if(PACKAGE_ZIP)
        set(package ${WORK}/package.zip)
        execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${package} --format=zip ${package_files}
            WORKING_DIRECTORY ${PACKAGE_FROM} RESULT_VARIABLE zip_rc)
        if(NOT zip_rc EQUAL 0)
            message(FATAL_ERROR "cannot zip ${PACKAGE_FROM}")
        endif()
    else()
        file(COPY ${PACKAGE_FROM}/ DESTINATION ${package})
    endif()
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "LUA_PATH_5_4=${HARNESS_DIR}/?.lua;;"
        ${REELHOST} --package ${package} --data ${WORK}/data --app-data ${WORK}/app
        --fixed-dt 0.02 --frames 20000 --log ${WORK}/run.log ${extra} --exec ${SCRIPT}
    RESULT_VARIABLE rc)
if(NOT rc EQUAL EXPECT_RC)
    message(FATAL_ERROR "${SCRIPT}: the runner exited with ${rc}, expected ${EXPECT_RC}")
endif()
if(DEFINED EXPECT_LOG)
    file(READ ${WORK}/run.log log)
    string(FIND "${log}" "${EXPECT_LOG}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${SCRIPT}: the log lacks '${EXPECT_LOG}':\n${log}")
    endif()
endif()
