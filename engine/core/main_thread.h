#pragma once
// The main thread runs the frame loop and owns every scene object. It is the thread that
// first asks for the Player (Player::Instance marks it); until then it is the thread that ran
// static initialisation, which is the process's initial thread.

#include <thread>

namespace engine {

bool IsMainThread();
std::thread::id MainThreadId();
void MarkMainThread();

}  // namespace engine
