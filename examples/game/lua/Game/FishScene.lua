-- The demo's fish scene: the swim paths of the bundle arts_pathbin, a fish on each of three of
-- them, every waypoint and path end reported by the fish's PathComp.

local FishScene = {}

local PATHS = {1, 2, 3}
local MODE_TOP_DOWN = 2

local function follow(fish, pathId)
  local comp = fish:GetComponent("PathComp")
  comp.onWaypointChange = function(point, speed, event, points)
    ZvDebug.Log(string.format("demo: %s passes waypoint %d of %d on path %d (speed %.1f%s)", fish.name, point,
                              points.Count, pathId, speed, event and (", event " .. event) or ""))
  end
  comp.onFinished = function()
    ZvDebug.Log(string.format("demo: %s reached the end of path %d", fish.name, pathId))
  end
  if not comp:InitPathData(pathId, MODE_TOP_DOWN) then
    ZvDebug.RLog("demo: path " .. pathId .. " is not in the path file")
  end
  return comp
end

function FishScene.Open()
  local paths = PathMgr.Instance
  paths:InitData()
  ZvDebug.Log(string.format("demo: fish paths loaded: %d paths, ready %s", paths.Count, tostring(paths.IsInit)))

  local template = LuaHelper.GetResourceManager():LoadPrefab("Demo/Fish", "Fish")
  local root = SceneObject.Create("FishScene")
  FishScene.fish = {}
  for i, pathId in ipairs(PATHS) do
    local fish = template:Instantiate(root)
    fish.name = "Fish_" .. i
    FishScene.fish[i] = {object = fish, path = follow(fish, pathId)}
  end
  ZvDebug.Log("demo: " .. #PATHS .. " fish swim")
end

return FishScene
