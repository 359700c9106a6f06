#pragma once
// The main thread runs the frame loop and owns every scene object. It is the thread that
// first asks for the Player (Player::Instance marks it); until then it is the thread that ran
// static initialisation, which is the process's initial thread.

#include <chrono>
#include <thread>

namespace engine {

bool IsMainThread();
std::thread::id MainThreadId();
void MarkMainThread();

// Other threads call WakeMainThread when they finished something the main thread may be waiting
// for (a queued action, a finished transfer, a worker job); the frame loop's sleep between two
// frames then ends early, so that the work is picked up at once rather than a frame later.
void WakeMainThread();
// Sleeps until `deadline` or a wake, whichever comes first; true when woken. A wake that came
// while the main thread was not sleeping ends the next sleep at once.
bool SleepUntilWoken(std::chrono::steady_clock::time_point deadline);

}  // namespace engine
