-- The runner's input timeline is applied in the frame it names (the first frame here).
if Input.GetKeyDown(KeyCode.Escape) and Input.mousePosition.x == 100 then
    print("back key seen")
    Host.Quit(0)
else
    Host.Quit(1)
end
