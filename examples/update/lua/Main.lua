-- The demo's entry in resource version 2, delivered by the hot update: it says which resource
-- version runs and shows the bundle that version 2 adds. With ZV_DEMO_MODULE=1 in the
-- environment it then enters the scene of the optional module, which is downloaded on the way.
local Lobby = require "Game/Lobby"
local FishScene = require "Game/FishScene"
local Net = require "Game/Net"
local ModuleScene = require "ModuleScene"

function Main()
  ZvDebug.Log("demo: Main() of resource version 2 runs, version " .. AppConst.AppVersion)
  local headline = LuaHelper.GetResourceManager():LoadText("Demo/News", "headline.txt")
  ZvDebug.Log("demo: the update brought demo_news: " .. headline.text)
  Lobby.Open()
  FishScene.Open()
  Net.Start()
  if os.getenv("ZV_DEMO_MODULE") == "1" then
    coroutine.start(function()
      coroutine.wait(1)
      ModuleScene.Enter()
    end)
  end
end

function OnLevelWasLoaded(index)
  if not ModuleScene.OnLevelWasLoaded(index) then ZvDebug.Log("demo: a scene was loaded") end
end
