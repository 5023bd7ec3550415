-- UIDropdown from a script: options cloned from the item template, the add and select callbacks
-- as script functions, selection by caption and by index, and the panel toggled by a virtual
-- click.
local H = require("harness")
local test, eq, truthy = H.test, H.eq, H.truthy
local uiObject = H.uiObject

local root = uiObject("canvas")
root:AddComponent("Canvas")
local box = uiObject("dropdown", root)
local dropdown = box:AddComponent("UIDropdown")
dropdown.captionText = uiObject("caption", box):AddComponent("Text")
local panel = uiObject("panel", box)
local content = uiObject("content", panel)
dropdown.templateItemLayout = content:AddComponent("VerticalLayoutGroup")
dropdown.template = panel
local item = uiObject("item", content)
local option = item:AddComponent("UIDropdownItem")
option.itemLabel = uiObject("label", item):AddComponent("Text")
item:SetActive(false)
dropdown.templateItem = option

local added, selected, shown = {}, {}, {}
dropdown:SetAddCallback(function(it) added[#added + 1] = it end)
dropdown.onSelect = function(now, before) selected[#selected + 1] = { now, before } end
dropdown.onShowDropList = function(s) shown[#shown + 1] = s end

test("options, selection and the panel", function()
    dropdown:AddOption("Red")
    dropdown:AddOption("Green")
    eq(#added, 2)
    eq(added[2].Caption, "Green")
    eq(added[2].itemLabel.text, "Green")
    eq(dropdown.stringItems.Count, 2)
    dropdown:Select("Green")
    eq(#selected, 1)
    eq(selected[1][1], added[2])
    eq(selected[1][2], nil)
    eq(dropdown.captionText.text, "Green")
    dropdown:Select(0)
    eq(selected[2][1], added[1])
    eq(selected[2][2], added[2])
    dropdown:Select(2)
    eq(#selected, 2, "out of range does nothing")
    dropdown:VirtualClick()
    eq(dropdown:ListShow(), true)
    eq(shown[1], true)
    added[1]:SetToSelectedColor(true)
    eq(added[1].itemLabel.color, added[1].selectedLabelColor)
    dropdown:Dispose()
    eq(dropdown.onSelect, nil)
end)

Host.Quit(H.finish() and 0 or 1)
