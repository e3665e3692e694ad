#pragma once
// A repeating timer on the user-interface thread.
//
// On Linux a plug-in has no run loop of its own: the host lends its
// Steinberg::Linux::IRunLoop through the frame of an attached editor view.
// The timer therefore ticks only while it has been given a run loop, and
// never from a thread of its own.
#include <cstdint>
#include <functional>

namespace Steinberg
{
namespace Linux
{
class IRunLoop;
}
} // namespace Steinberg

namespace iplug
{
class Timer
{
public:
  using ITimerFunction = std::function<void(Timer&)>;

  // Makes a timer that calls func every intervalMs milliseconds once it has
  // a run loop. func may destroy the timer.
  static Timer* Create(ITimerFunction func, uint32_t intervalMs);

  virtual ~Timer() = default;
  // After Stop no further call of the function starts; the timer leaves its
  // run loop and takes no other. Stopping again does nothing.
  virtual void Stop() = 0;
  // Moves the timer to this run loop (null: to none). Ignored once stopped.
  virtual void SetRunLoop(Steinberg::Linux::IRunLoop* runLoop) { (void)runLoop; }
  // The run loop the timer is registered with, or null.
  virtual Steinberg::Linux::IRunLoop* GetRunLoop() const { return nullptr; }
};
} // namespace iplug
