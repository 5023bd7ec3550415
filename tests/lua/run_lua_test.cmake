# Runs one Lua test file in the runner with fresh folders; fails unless the runner exits 0.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/package ${WORK}/data ${WORK}/app)
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "LUA_PATH_5_4=${HARNESS_DIR}/?.lua;;"
        ${REELHOST} --package ${WORK}/package --data ${WORK}/data --app-data ${WORK}/app
        --fixed-dt 0.02 --frames 20000 --log ${WORK}/run.log --exec ${SCRIPT}
    RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lua test ${SCRIPT} exited with ${rc}")
endif()
