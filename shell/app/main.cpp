/*
 * Turns component callbacks into calls on the device record, the facade and the Lua table "Game".
 * OnFirstActive starts the facade; until a Lua manager is registered, the pause and focus handlers
 * return without doing anything.
 */
#include "app/main.h"

#include "core/facade.h"
#include "diag/zv_startup.h"
#include "engine/runtime/device.h"
#include "engine/runtime/input.h"
#include "luahost/lua_manager.h"
#include "luahost/util.h"

namespace ZvFramework {

// A model of fewer than ten characters counts as OTHERS without a search; from ten on, "Xiaomi"
// may stand anywhere in the text, in exactly this case. "Xiaomi Mi 9" has eleven and gives XIAOMI.
void Main::RecordDeviceInfo(const std::string& deviceModel) {
  if (deviceModel.size() < 10) {
    Util::m_DeviceName = DEVICE_NAME::OTHERS;
  } else {
    Util::m_DeviceName = deviceModel.find("Xiaomi") != std::string::npos ? DEVICE_NAME::XIAOMI : DEVICE_NAME::OTHERS;
  }
  Util::m_DeviceType = DEVICE_TYPE::ANDROID;
}

void Main::OnCreate() {
  RecordDeviceInfo(engine::Device::model());
  engine::Input::SetMultiTouchEnabled(false);
}

void Main::OnFirstActive() {
  ZvStartup::Inst().Stage("AppFacade.Instance.StartUp()", true);
  AppFacade::Instance().StartUp();
}

void Main::OnFrame() {
  // Every frame the key stays down: the scripts decide what to show.
  if (engine::Input::GetKey(engine::KeyCode::Escape)) Util::CallMethod("Game", "CheckApplicationQuit");
}

void Main::OnApplicationPause(bool paused) {
  if (luaManager() == nullptr) return;
  // The script need not define the handler: an empty function is skipped.
  if (lua::Function fn = Util::GetFunction("Game.OnApplicationPause", false)) fn.Call(paused);
}

void Main::OnApplicationFocus(bool focused) {
  if (luaManager() == nullptr) return;
  if (lua::Function fn = Util::GetFunction("Game.OnApplicationFocus", false)) fn.Call(focused);
}

}  // namespace ZvFramework
