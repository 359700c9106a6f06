-- A lobby panel made from a template of the bundle demo_prefabs, with a greeting from a text
-- asset of the bundle demo_texts.
local Lobby = {}

function Lobby.Open()
  local resources = LuaHelper.GetResourceManager()
  local greeting = resources:LoadText("Demo/Texts", "greeting.txt")
  ZvDebug.Log("demo: text asset greeting.txt says: " .. greeting.text)

  local template = resources:LoadPrefab("Demo/Prefabs", "Lobby")
  local canvas = SceneObject.Find("AppMain/UIRoot/Canvas")
  local lobby = template:Instantiate(canvas)
  lobby.name = "Lobby"
  local title = lobby:Find("Title")
  ZvDebug.Log("demo: template Lobby instantiated under " .. lobby.parent.name .. ", title child: " .. title.name)
  Lobby.panel = lobby
end

return Lobby
