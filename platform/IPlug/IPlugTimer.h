#pragma once
// A repeating timer on the user-interface thread.
#include <cstdint>
#include <functional>

namespace iplug
{
class Timer
{
public:
  using ITimerFunction = std::function<void(Timer&)>;

  // Makes a timer that calls func every intervalMs milliseconds.
  static Timer* Create(ITimerFunction func, uint32_t intervalMs);

  virtual ~Timer() = default;
  // After Stop no further call of the function starts.
  virtual void Stop() = 0;
};
} // namespace iplug
