-- The demo's fish scene: the swim paths of the bundle arts_pathbin, a fish on each of three of
-- them, every waypoint and path end reported by the fish's PathComp, and a bullet that lands on
-- the second fish: its BulletCollider reports the hit and the fish plays its hit animation.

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

local HIT_AFTER_FRAMES = 30
local TARGET = 2

-- The bullet's trigger box lands on the fish; the trigger pass finds the fish's body, tagged
-- "Fish", and the BulletCollider names the fish it belongs to.
local function shoot(target)
  local bullet = SceneObject.Create("Bullet")
  local box = bullet:AddComponent("BoxCollider2D")
  box.isTrigger = true
  box.size = Vector2(0.3, 0.3)
  bullet:AddComponent("BulletCollider"):AttachColliderListener(function(name)
    ZvDebug.Log("demo: the bullet hit " .. name)
    local controller = SceneObject.Find("FishScene"):Find(name):GetComponent("FishController")
    local length = controller:Play("Hit")
    ZvDebug.Log(string.format("demo: %s plays its hit animation for %.1f s, and cannot be hit meanwhile: %s", name,
                              length, tostring(not controller.enableCollider)))
    Object.Destroy(bullet)
    coroutine.start(function()
      coroutine.wait(length + 0.2)
      ZvDebug.Log(string.format("demo: %s is back to Idle: %s", name, tostring(controller:IsPlaying("Idle"))))
      controller:Play("Idle")
      ZvDebug.Log(string.format("demo: %s can be hit again: %s", name, tostring(controller.enableCollider)))
    end)
  end, false)
  ZvDebug.Log("demo: a bullet flies at " .. target.name)
  bullet:SetParent(target, false)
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
  coroutine.start(function()
    coroutine.step(HIT_AFTER_FRAMES)
    shoot(FishScene.fish[TARGET].object)
  end)
end

return FishScene
