-- Text from a script: a label with the default font, its layout settings, rich text, the quad
-- rule as scripts see it (vertex counts), preferred sizes, and fonts read from bytes.
local H = require("harness")
local test, eq, near, truthy, raises = H.test, H.eq, H.near, H.truthy, H.raises

local uiObject = H.uiObject

test("a script writes a label and sees one quad per character", function()
    local root = uiObject("canvas")
    local canvas = root:AddComponent("Canvas")
    local child = uiObject("label", root)
    child.transform.sizeDelta = Vector2(200, 40)
    local label = child:AddComponent("Text")
    truthy(label ~= nil, "Text by type name")
    eq(child:GetComponent("Graphic"), label)
    label.text = "Win <color=#FFCC00>500</color>"
    label.fontSize = 20
    label.alignment = TextAnchor.MiddleCenter
    eq(label.alignment, TextAnchor.MiddleCenter)
    eq(label.supportRichText, true)
    eq(label.fontStyle, FontStyle.Normal)
    eq(label.horizontalOverflow, HorizontalWrapMode.Wrap)
    eq(label.verticalOverflow, VerticalWrapMode.Truncate)
    canvas:RebuildGraphics()
    eq(label.vertexCount, 4 * #label.text, "every unit of the markup has a quad")
    eq(label:GetVertexColor(4 * 19), Color(1, 0.8, 0, 1), "the coloured digits")
    truthy(label.preferredWidth > 30 and label.preferredWidth < 120, "preferred width")
    near(label.preferredHeight, 23, 1)
    eq(label.lineCount, 1)
    raises(function() label.alignment = 9 end, "out of range")
    raises(function() label.fontStyle = -1 end, "out of range")
    label.fontStyle = FontStyle.Bold
    label.horizontalOverflow = HorizontalWrapMode.Overflow
    label.verticalOverflow = VerticalWrapMode.Overflow
    label.lineSpacing = 1.5
    eq(label.lineSpacing, 1.5)
    SceneObject.DestroyImmediate(root)
end)

test("best fit shrinks the text into its box", function()
    local root = uiObject("canvas")
    local canvas = root:AddComponent("Canvas")
    local child = uiObject("fit", root)
    child.transform.sizeDelta = Vector2(60, 20)
    local label = child:AddComponent("Text")
    label.text = "JACKPOT"
    label.resizeTextForBestFit = true
    label.resizeTextMinSize = 6
    label.resizeTextMaxSize = 60
    canvas:RebuildGraphics()
    truthy(label.fontSizeUsedForBestFit >= 6 and label.fontSizeUsedForBestFit < 20,
        "size " .. label.fontSizeUsedForBestFit)
    SceneObject.DestroyImmediate(root)
end)

test("fonts: the default face, bytes, files and bad input", function()
    local f = Font.default
    truthy(f.valid)
    eq(f.familyName, "DejaVu Sans")
    truthy(f:HasCharacter("A"))
    f:RequestCharactersInTexture("0123456789", 24, FontStyle.Normal)
    truthy(f.texture.width >= 256)
    eq(Font("Arial").name, "Arial")
    local path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
    local file = Font.FromFile(path)
    eq(file.familyName, "DejaVu Sans Mono")
    local h = io.open(path, "rb")
    local bytes = h:read("a")
    h:close()
    local fromBytes = Font.FromBytes(bytes, "mono")
    eq(fromBytes.name, "mono")
    eq(Font.FromBytes("not a font", "junk"), nil, "unreadable bytes give nil")
    eq(Font.FromFile("/nonexistent/font.ttf"), nil)
    local fonts = uiObject("fonts")
    local label = fonts:AddComponent("Text")
    label.font = fromBytes
    eq(label.font, fromBytes, "one userdata per font")
    SceneObject.DestroyImmediate(fonts)
end)
