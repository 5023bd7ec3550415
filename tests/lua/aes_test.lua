-- The cipher as scripts see it: byte arrays are strings, a string key is a key text.
local H = require("harness")
local test, eq, raises = H.test, H.eq, H.raises

local function hex(s)
    return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

test("known answer and round trip with a key text", function()
    eq(hex(AESManager.Encrypt("abc", "hello world")),
        "73c68eb051ad84c10659a74bfe34201584559c38d3a3c160482ff63b5b240c97")
    local enc = AESManager.Encrypt("k", "")
    eq(#enc, 32, "empty input is one block")
    eq(AESManager.Decrypt("k", enc), "")
    local entry = AESManager.Encrypt("k", "print(1)")
    eq(AESManager.Decrypt("k", "xyz" .. entry .. "tail", 3, #entry), "print(1)")
end)

test("raw key bytes", function()
    local key = "900150983cd24fb0d6963f7d28e17f72"
    eq(AESManager.EncryptWithKeyBytes(key, "hello world"), AESManager.Encrypt("abc", "hello world"))
    local enc = AESManager.EncryptWithKeyBytes(key, "x")
    eq(AESManager.DecryptWithKeyBytes(key, enc), "x")
    eq(AESManager.DecryptWithKeyBytes(key, "." .. enc, 1, 32), "x")
end)

test("failures are script errors", function()
    raises(function() AESManager.Decrypt("k", "short") end, "multiple of 32")
    raises(function() AESManager.Encrypt("", "x") end, "32 bytes")
    raises(function() AESManager.Decrypt("other", AESManager.Encrypt("k", "x")) end, "padding")
    raises(function() AESManager.Decrypt("k", AESManager.Encrypt("k", "x"), 1, 32) end, "outside")
end)

Host.Quit(H.finish() and 0 or 1)
