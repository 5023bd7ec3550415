-- The text widgets from a script: emoji text's tags and reports, the number texts, UIText's
-- size fitting, the count-up and letter spacing, through the names scripts use.
local H = require("harness")
local test, eq, near, truthy, raises = H.test, H.eq, H.near, H.truthy, H.raises

local uiObject = H.uiObject
local root = uiObject("canvas")
local canvas = root:AddComponent("Canvas")

local function child(name, w, h)
    local o = uiObject(name, root)
    o.transform.sizeDelta = Vector2(w, h)
    return o
end

test("tag records and enums", function()
    eq(EmojiTagType.icon, 1)
    eq(EmojiTagType.hyperlink, 4)
    local tag = EmojiTagData("3,5", 30)
    eq(tag.Type, EmojiTagType.button)
    eq(tag.Id, 5)
    eq(tag.PopulateText, "<quad Size=30, Width=2>")
    eq(tag.Length, 23)
    eq(tag.Width, 60)
    eq(tag.Height, 30)
    eq(tag:UseQuad(), true)
    tag:SetStartIndex(4)
    eq(tag:GetEndIndex(), 27)
    tag:SetStartPosition(Vector3(1, 10, 0))
    eq(tag.StartPosition.y, 8)
    eq(tag.boundList, nil)
    tag:AddBound(Vector4(1, 2, 3, 4))
    eq(tag.boundList.Count, 1)
    eq(EmojiTagData.BUTTON_SCALE, 2)
    raises(function() EmojiTagData("9,1", 20) end, "not 1 to 4")
end)

local chat, reports = nil, {}
test("emoji text rewrites its tags", function()
    local o = child("chat", 300, 60)
    chat = o:AddComponent("UIEmojiText")
    eq(o:GetComponent("Text"), chat, "a Text")
    chat.fontSize = 20
    chat:SetLuaTemplateFunc(function(id, type, a, b, c, d)
        reports[#reports + 1] = { id = id, type = type, a = a, b = b, c = c, d = d }
    end)
    chat:SetText("a<t=1,3>b<t=4,go,FF0000FF>")
    eq(chat.text, "a<quad Size=20 Width=1.5>b<color=#FF0000FF>go</color>")
    eq(chat.tags.Count, 2)
    eq(chat.tags[0]:GetEndIndex(), 25)
    eq(chat.tags[1].PopulateText, "<color=#FF0000FF>go</color>")
    raises(function() chat:SetText("<t=x,1>") end, "not an integer")
    eq(chat.text, "a<quad Size=20 Width=1.5>b<color=#FF0000FF>go</color>", "kept after a failure")
    local plain = "<t=4,go,red>"
    local other = child("other", 300, 60):AddComponent("UIEmojiText")
    other:SetText(plain)
    eq(other.text, plain, "a colour that is not hex stays text")
end)

test("number texts", function()
    local n = child("num", 200, 40):AddComponent("UINumberText")
    eq(UINumberText.FormatStr, "###,###")
    n:SetNumber(-42)
    eq(n.text, "-42")
    n:SetFormatThousandNumberText(1234567)
    eq(n.text, "1,234,567")
    n:SetFormatNumberWithUnit(1999, 2)
    eq(n.text, "1.99K")
    n:SetFormatNumberWithUnit(999999, 0)
    eq(n.text, "1000K")
    n:SetFormatNumberWithMaxDigits(123456789, 3)
    eq(n.text, "123M")
    n:SetEmpty()
    eq(n.text, "")
    local fonts = n.sceneObject:AddComponent("UIFontCollection")
    local mono = Font("mono")
    fonts.m_Fonts = { Font("a"), mono }
    n:SetFontByIndex(1)
    eq(n.font, mono)
    n:SetFontByIndex(5)
    eq(n.font, mono, "outside the list: unchanged")
end)

test("UIText fits its box", function()
    local o = child("win", 10, 10)
    local t = o:AddComponent("UIText")
    t.fontSize = 20
    t.horizontalOverflow = HorizontalWrapMode.Overflow
    t:SetFormatThousandNumberText(5)
    eq(t.text, "", "nothing before OnInit")
    local fitter = o:AddComponent("ContentSizeFitter")
    fitter.horizontalFit = FitMode.PreferredSize
    o.transform.localScale = Vector3(2, 2, 1)
    t:OnInit()
    t:SetFormatThousandNumberText(1234567)
    eq(t.text, "1,234,567")
    eq(t.txtLength, 9)
    local width = t.preferredWidth
    t:SetMaxSize(math.floor(width), 0)
    t:AutoMaxSize()
    near(o.transform.localScale.x, 2 * math.floor(width) / (2 * width), 1e-4)
    eq(UIText.formatStr, "###,###")
end)

test("letter spacing names", function()
    local line = UITextSpacing.Line(6, 3)
    eq(line.StartVertexIndex, 6)
    eq(line.EndVertexIndex, 23)
    eq(line.VertexCount, 18)
    eq(Line(0, 1).VertexCount, 6)
    eq(UITextSpacing.HorizontalAligmentType.Center, 1)
    eq(UITextSpacingHorizontalAligmentType.Right, 2)
    local o = child("spaced", 200, 40)
    local label = o:AddComponent("Text")
    label.text = "ABC"
    label.fontSize = 20
    label.alignment = TextAnchor.MiddleLeft
    canvas:RebuildGraphics()
    local before = label:GetVertexPosition(8).x
    local spacing = o:AddComponent("UITextSpacing")
    eq(spacing.Spacing, 1)
    spacing.Spacing = 2
    canvas:RebuildGraphics()
    near(label:GetVertexPosition(8).x - before, 4, 1e-4, "C moved by 2 x 2")
end)

local count, counted, finished = nil, {}, 0
test("count-up starts", function()
    local o = child("count", 200, 40)
    o:AddComponent("Text")
    count = o:AddComponent("UITweenNumber")
    eq(UITweenNumber.ValueType.Float_Two, 2)
    eq(UITweenNumberValueType.Int, 0)
    count.from = 0
    count.prefixChar = "$"
    count:SetFinishCallback(function() finished = finished + 1 end)
    count:PlayTo(100, 0.1, UITweenNumber.ValueType.Int, "")
    eq(count.isPlaying, true)
end)

local steps = {
    function()
        eq(#reports, 2)
        eq(reports[1].id, 3)
        eq(reports[1].type, EmojiTagType.icon)
        eq(reports[1].a, 30)
        eq(reports[2].type, EmojiTagType.hyperlink)
        truthy(reports[2].c > reports[2].a and reports[2].d > reports[2].b, "a rectangle")
        reports = {}
        chat.fontSize = 30
    end,
    function() end,
    function()
        eq(chat.text, "a<quad Size=30 Width=1.5>b<color=#FF0000FF>go</color>")
        truthy(#reports >= 1)
        eq(reports[#reports - 1].a, 45, "reported again at the new size")
    end,
    function()
        local text = count.sceneObject:GetComponent("Text").text
        eq(text, "$100")
        eq(finished, 1)
        eq(count.isPlaying, false)
        SceneObject.DestroyImmediate(root)
    end,
}
H.runSteps(steps, { gap = 3 })
