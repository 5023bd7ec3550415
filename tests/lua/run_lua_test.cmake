# Runs one Lua test file in the runner with fresh folders; the runner must exit with EXPECT_RC
# (0 by default) and, when EXPECT_LOG is given, its log must contain that text. INPUT names an
# optional input timeline for --input.
if(NOT DEFINED EXPECT_RC)
    set(EXPECT_RC 0)
endif()
set(extra "")
if(DEFINED INPUT AND NOT INPUT STREQUAL "")
    set(extra --input ${INPUT})
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/package ${WORK}/data ${WORK}/app)
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "LUA_PATH_5_4=${HARNESS_DIR}/?.lua;;"
        ${REELHOST} --package ${WORK}/package --data ${WORK}/data --app-data ${WORK}/app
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
