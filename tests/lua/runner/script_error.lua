-- An uncaught error ends the run with status 1, its message and traceback in the log.
local function fails() error("exec script failed on purpose") end
fails()
