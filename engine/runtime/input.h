#pragma once
// Keyboard, pointer and touch input as plain settable state: the player (or a test) sets what
// is held, and the frame loop samples it at the start of each frame. "Down" and "up" are true
// for the one frame in which the change was sampled; a press and release between two frames
// still counts as one down and one up. Main thread only.

#include <vector>

#include "engine/scene/math.h"

namespace engine {

// One row of keys a line:
// clang-format off
enum class KeyCode {
  None,
  Backspace, Tab, Return, Escape, Space, Delete, Insert, Home, End, PageUp, PageDown,
  UpArrow, DownArrow, RightArrow, LeftArrow,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt, Menu,
  Count,  // number of key codes, not a key
};
// clang-format on

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector3 position;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static void SetKey(KeyCode key, bool held);
  static bool anyKey();
  static bool anyKeyDown();

  static Vector3 mousePosition();
  static void SetMousePosition(const Vector3& position);
  static bool GetMouseButton(int button);  // 0 left, 1 right, 2 middle
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static void SetMouseButton(int button, bool held);

  // With multi-touch off only the first touch is reported.
  static int touchCount();
  static Touch GetTouch(int index);  // a default Touch (and an error) when out of range
  static void SetTouches(std::vector<Touch> touches);
  static bool multiTouchEnabled();
  static void SetMultiTouchEnabled(bool enabled);

  static void Reset();

 private:
  friend class Player;
  static void BeginFrame();
};

}  // namespace engine
