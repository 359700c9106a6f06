-- The demo's game-server connection: connect with the per-frame DES cipher on, log in, read the
-- server's pushes, then ask the server to close and see the connection end cleanly. The
-- messages are those of zvserve's game server (tools/zvserve/README.md, "Game server"): a
-- payload starts with its message id as an int32.

local Net = {}

local PLAYER = "demo"
local PUSHES_BEFORE_BYE = 2

local ERROR_REPLY, LOGIN, PUSH, BYE = 0, 2, 3, 4

local net = nil
local pushes = 0

local function send(id, write)
  local buffer = ByteBuffer()
  buffer:WriteInt(id)
  if write then write(buffer) end
  net:SendBufferMessageSync(buffer)
end

local function onMessage(buffer)
  local id = buffer:ReadInt()
  if id == LOGIN then
    local code, user = buffer:ReadInt(), buffer:ReadInt()
    local text = buffer:ReadString(buffer:ReadInt())
    ZvDebug.Log(string.format("demo: logged in (code %d) as user %d: %s", code, user, text))
  elseif id == PUSH then
    local seq, serverTime = buffer:ReadInt(), buffer:ReadDouble()
    pushes = pushes + 1
    ZvDebug.Log(string.format("demo: server push %d, server time %s", seq, os.date("%H:%M:%S", math.floor(serverTime))))
    if pushes == PUSHES_BEFORE_BYE then
      ZvDebug.Log("demo: asking the server to close the connection")
      send(BYE)
    end
  elseif id == BYE then
    ZvDebug.Log("demo: the server says goodbye")
  elseif id == ERROR_REPLY then
    ZvDebug.RLog("demo: the server did not know message " .. buffer:ReadInt())
  end
end

Network = Network or {}

function Network.OnSocket(code, buffer)
  if code == Protocal.Connect then
    ZvDebug.Log("demo: connected to the game server, logging in as " .. PLAYER)
    send(LOGIN, function(b)
      b:WriteInt(#PLAYER)
      b:WriteString(PLAYER)
    end)
  elseif code == Protocal.Message then
    onMessage(buffer)
  elseif code == Protocal.Disconnect then
    ZvDebug.Log("demo: disconnected from the game server after " .. pushes .. " pushes")
  elseif code == Protocal.Exception then
    ZvDebug.RLog(string.format("demo: no connection to the game server at %s:%s (is zvserve running with its game section?)",
                               AppConst.SocketAddress, tostring(AppConst.SocketPort)))
  end
end

function Network.Unload()
  if net ~= nil then net:Close() end
end

-- The frame cipher's key is a setting of the package ("DesKey" of keys.json), the value the demo
-- game server is configured with (tools/zvserve/examples/game.json); it is never logged.
local function packageDesKey()
  local keys = require("cjson").decode(Util.GetFileText(Util.GetStreamingAssetUrl() .. "keys.json"))
  return keys.DesKey
end

-- Connects to the game server of "config.txt" ("GameIp", "GamePort").
function Net.Start()
  AppConst.SocketAddress = AppConst.GameIp
  AppConst.SocketPort = tonumber(AppConst.GamePort)
  ZvFramework.UEncrypt.SetDesKey(packageDesKey())
  net = LuaHelper.GetNetManager()
  net:InitNet(0)
  net:SetDesEncryptFun()
  ZvDebug.Log(string.format("demo: connecting to the game server at %s:%d", AppConst.SocketAddress, AppConst.SocketPort))
  net:SendConnect()
end

return Net
