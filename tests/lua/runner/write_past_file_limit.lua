-- Regression: a write past the file-size limit (ulimit -f) killed the runner with SIGXFSZ instead
-- of failing as an error the script can see.
local rec = FileManager.WriteAllText(Host.writableDataPath .. "/big.txt", string.rep("x", 1024 * 1024))
print("big write: " .. tostring(rec.state) .. " " .. tostring(rec.message))
Host.Quit(0)
