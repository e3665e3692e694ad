#pragma once
// The host side of a Linux editor: the run loop a host lends to plug-in views
// (file descriptors and timers served by poll on the thread that runs it) and
// the frame through which a view reaches it and asks to be resized.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "HostKit.h"
#include "pluginterfaces/gui/iplugview.h"

namespace sonderlow::host
{
class RunLoop : public Steinberg::Linux::IRunLoop, public HostObject
{
public:
  using Clock = std::chrono::steady_clock;

  RunLoop() = default;
  // Lets go of every handler still registered.
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Steinberg::Linux::IRunLoop. Handlers are held (a reference each) while
  // registered; unregistering from within a handler's call is allowed.
  tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                          Steinberg::Linux::FileDescriptor fd) override;
  tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                   Steinberg::Linux::TimerInterval milliseconds) override;
  tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return countUp(); }
  Steinberg::uint32 PLUGIN_API release() override { return countDown(); }

  // A descriptor of the host's own; onReadable runs when it has data, before
  // the plug-in's handlers. Returns an id for unwatch.
  int watch(int fd, std::function<void()> onReadable);
  void unwatch(int id);

  // One pass: waits at most maxWait for data or a due timer, then serves
  // what is readable and what is due.
  void runOnce(std::chrono::milliseconds maxWait);
  // Passes until done() holds (checked before each) or the time is up;
  // returns done().
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  size_t eventHandlerCount() const { return mEventHandlers.size(); }
  size_t timerCount() const { return mTimers.size(); }
  // The intervals of the registered timers, in registration order.
  std::vector<Steinberg::Linux::TimerInterval> timerIntervals() const;
  // Registrations ever made and given back, for checking that a view leaves
  // nothing behind.
  int registrations() const { return mRegistrations; }
  int unregistrations() const { return mUnregistrations; }

private:
  struct EventEntry
  {
    uint64_t id;
    Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
    int fd;
  };
  struct TimerEntry
  {
    uint64_t id;
    Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
    std::chrono::milliseconds interval;
    Clock::time_point due;
  };
  struct Watch
  {
    int id;
    int fd;
    std::function<void()> onReadable;
  };

  bool hasEvent(uint64_t id) const;
  bool hasTimer(uint64_t id) const;

  std::vector<EventEntry> mEventHandlers;
  std::vector<TimerEntry> mTimers;
  std::vector<Watch> mWatches;
  uint64_t mNextId = 1;
  int mNextWatch = 1;
  int mRegistrations = 0;
  int mUnregistrations = 0;
};

// The frame a host gives an editor view: it lends the run loop (when there is
// one) and hands resize requests to onResize, which answers them.
class PlugFrame : public Steinberg::IPlugFrame, public HostObject
{
public:
  using ResizeFunction = std::function<tresult(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize)>;

  explicit PlugFrame(RunLoop* runLoop = nullptr, ResizeFunction onResize = nullptr)
    : mRunLoop(runLoop), mOnResize(std::move(onResize))
  {
  }

  tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return countUp(); }
  Steinberg::uint32 PLUGIN_API release() override { return countDown(); }

  // Every resize request in order.
  const std::vector<Steinberg::ViewRect>& resizes() const { return mResizes; }

private:
  RunLoop* mRunLoop;
  ResizeFunction mOnResize;
  std::vector<Steinberg::ViewRect> mResizes;
};
} // namespace sonderlow::host
