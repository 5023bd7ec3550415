-- A three-reel machine in the scene, with a deterministic symbol generator so every run shows
-- the same spins.
local Machine = {}
Machine.__index = Machine

local symbols = { "Cherry", "Bell", "Bar", "Seven", "Lemon" }
local builtinPayouts = { Cherry = 2, Bell = 5, Bar = 10, Seven = 50, Lemon = 1 }
-- The symbols in reel order.
Machine.symbols = symbols

-- payouts: symbol -> pay per bet unit (the built-in table when nil).
function Machine.new(seed, payouts)
    local self = setmetatable({ seed = seed, reels = {}, payouts = payouts or builtinPayouts },
        Machine)
    self.root = SceneObject("SlotMachine")
    for i = 1, 3 do
        local reel = SceneObject("Reel" .. i)
        reel.transform:SetParent(self.root.transform)
        reel.transform.localPosition = Vector3((i - 2) * 200, 0, 0)
        self.reels[i] = reel
    end
    return self
end

function Machine:nextSymbol()
    self.seed = (self.seed * 1103515245 + 12345) % 2147483648
    return symbols[self.seed % #symbols + 1]
end

-- One spin: the symbols shown and the win for the bet.
function Machine:spin(bet)
    local line = {}
    for i, reel in ipairs(self.reels) do
        line[i] = self:nextSymbol()
        reel.transform.localEulerAngles = Vector3(self.seed % 360, 0, 0)
    end
    local win = 0
    if line[1] == line[2] and line[2] == line[3] then
        win = bet * (self.payouts[line[1]] or 0)
    elseif line[1] == line[2] or line[2] == line[3] then
        win = bet
    end
    return line, win
end

return Machine
