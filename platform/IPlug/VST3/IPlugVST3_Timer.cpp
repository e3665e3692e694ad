// The Linux form of the user-interface timer: a handler registered with the
// host's run loop.
#include "../IPlugTimer.h"

#include <memory>
#include <utility>

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"

#include "../IPlugBoundary.h"

namespace Steinberg
{
namespace Linux
{
DEF_CLASS_IID(IEventHandler)
DEF_CLASS_IID(ITimerHandler)
DEF_CLASS_IID(IRunLoop)
} // namespace Linux
} // namespace Steinberg

namespace iplug
{
namespace
{
using Steinberg::Linux::IRunLoop;

class RunLoopTimer;

// What the host's run loop holds. The host may keep its reference past the
// timer's end; the handler then outlives the timer and its ticks do nothing.
class TimerHandler final : public Steinberg::FObject, public Steinberg::Linux::ITimerHandler
{
public:
  explicit TimerHandler(RunLoopTimer* owner) : mOwner(owner) {}
  void Disconnect() { mOwner = nullptr; }
  void PLUGIN_API onTimer() SMTG_OVERRIDE;

  OBJ_METHODS(TimerHandler, FObject)
  DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Linux::ITimerHandler)
  END_DEFINE_INTERFACES(FObject)
  REFCOUNT_METHODS(FObject)

private:
  RunLoopTimer* mOwner;
};

class RunLoopTimer final : public Timer
{
public:
  RunLoopTimer(ITimerFunction func, uint32_t intervalMs)
    : mFunc(std::make_shared<ITimerFunction>(std::move(func))), mIntervalMs(intervalMs),
      mHandler(new TimerHandler(this), false)
  {
  }

  ~RunLoopTimer() override
  {
    Stop();
    mHandler->Disconnect();
  }

  void Stop() override
  {
    mStopped = true;
    Unregister();
  }

  void SetRunLoop(IRunLoop* runLoop) override
  {
    if (runLoop == mRunLoop)
      return;
    Unregister();
    if (mStopped || !runLoop)
      return;
    if (runLoop->registerTimer(mHandler, mIntervalMs) == Steinberg::kResultOk)
      mRunLoop = runLoop;
  }

  IRunLoop* GetRunLoop() const override { return mRunLoop; }

  // The function may destroy this timer: it is kept alive for its own call,
  // and nothing of the timer is touched after it.
  void Tick()
  {
    if (mStopped || !mRunLoop || !*mFunc)
      return;
    const std::shared_ptr<ITimerFunction> func = mFunc;
    (*func)(*this);
  }

private:
  void Unregister()
  {
    if (!mRunLoop)
      return;
    Steinberg::IPtr<IRunLoop> runLoop = mRunLoop;
    mRunLoop = nullptr;
    runLoop->unregisterTimer(mHandler);
  }

  std::shared_ptr<ITimerFunction> mFunc;
  uint32_t mIntervalMs;
  Steinberg::IPtr<TimerHandler> mHandler;
  // Held while registered, so that unregistering never reaches a freed run loop.
  Steinberg::IPtr<IRunLoop> mRunLoop;
  bool mStopped = false;
};

void PLUGIN_API TimerHandler::onTimer()
{
  // A tick that destroys the timer makes the run loop let go of this handler.
  Steinberg::IPtr<TimerHandler> keep(this);
  if (mOwner)
    CallGuarded([&] { mOwner->Tick(); });
}
} // namespace

Timer* Timer::Create(ITimerFunction func, uint32_t intervalMs)
{
  return new RunLoopTimer(std::move(func), intervalMs);
}
} // namespace iplug
