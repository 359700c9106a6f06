-- Opens the lobby panel: a template of the bundle demo_prefabs whose LuaBehaviour binds it to
-- the module LobbyPanel, and a greeting from a text asset of the bundle demo_texts.
require "Game/LobbyPanel"

local Lobby = {}

function Lobby.Open()
  local resources = LuaHelper.GetResourceManager()
  local greeting = resources:LoadText("Demo/Texts", "greeting.txt")
  ZvDebug.Log("demo: text asset greeting.txt says: " .. greeting.text)

  local template = resources:LoadPrefab("Demo/Prefabs", "Lobby")
  local canvas = SceneObject.Find("AppMain/UIRoot/Canvas")
  local lobby = template:Instantiate(canvas)
  lobby.name = "Lobby"
  ZvDebug.Log("demo: template Lobby instantiated under " .. lobby.parent.name)

  -- A person's click on the play button, one frame after the panel started.
  coroutine.start(function()
    coroutine.step(2)
    local button = lobby:Find("PlayButton")
    ZvDebug.Log("demo: clicking " .. button.name .. " through the event system")
    local clicked = EventSystem.current:Click(button)
    if IsNil(clicked) then ZvDebug.RLog("demo: the click reached nothing") end
  end)
end

return Lobby
