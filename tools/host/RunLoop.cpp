/*
 * Serves file descriptors and timers from one poll call on the calling thread, and answers what a
 * view asks of its frame. Registering adds an entry with a fresh id; each pass polls copies of the
 * descriptor lists, then calls back those whose ids are still registered, and timers last.
 * runUntil repeats such passes until its condition holds or time runs out. The lists have no lock,
 * so registering, unregistering and running belong on one thread.
 */
#include "RunLoop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace sonderlow::host
{
using namespace Steinberg;
using Steinberg::Linux::FileDescriptor;
using Steinberg::Linux::IEventHandler;
using Steinberg::Linux::ITimerHandler;
using Steinberg::Linux::TimerInterval;

namespace
{
// The interface ids from the headers, so that this host needs no
// definitions of the view interfaces' ids of its own.
bool IsUnknown(const TUID iid)
{
  return FUnknownPrivate::iidEqual(iid, FUnknown::iid);
}
} // namespace

RunLoop::~RunLoop()
{
  mEventHandlers.clear();
  mTimers.clear();
}

tresult PLUGIN_API RunLoop::registerEventHandler(IEventHandler* handler, FileDescriptor fd)
{
  // poll ignores negative descriptors, so such a handler would never be called.
  if (!handler || fd < 0)
    return kInvalidArgument;
  mEventHandlers.push_back({mNextId++, IPtr<IEventHandler>(handler), fd});
  // Refused calls are not counted, so registrations minus unregistrations equals the event
  // handlers and timers still held.
  ++mRegistrations;
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(IEventHandler* handler)
{
  // Removes the first match: a handler registered for two descriptors needs two calls.
  const auto it = std::find_if(mEventHandlers.begin(), mEventHandlers.end(),
                               [handler](const EventEntry& e) { return e.handler.get() == handler; });
  if (!handler || it == mEventHandlers.end())
    return kInvalidArgument;
  // Released after the entry is gone, so that the handler's end finds the
  // run loop consistent.
  IPtr<IEventHandler> keep = it->handler;
  mEventHandlers.erase(it);
  ++mUnregistrations;
  return kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer(ITimerHandler* handler, TimerInterval milliseconds)
{
  // A zero interval would be due on every pass and keep poll from ever waiting.
  if (!handler || milliseconds == 0)
    return kInvalidArgument;
  const std::chrono::milliseconds interval(milliseconds);
  mTimers.push_back({mNextId++, IPtr<ITimerHandler>(handler), interval, Clock::now() + interval});
  ++mRegistrations;
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(ITimerHandler* handler)
{
  const auto it = std::find_if(mTimers.begin(), mTimers.end(),
                               [handler](const TimerEntry& t) { return t.handler.get() == handler; });
  if (!handler || it == mTimers.end())
    return kInvalidArgument;
  IPtr<ITimerHandler> keep = it->handler;
  mTimers.erase(it);
  ++mUnregistrations;
  return kResultOk;
}

tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (IsUnknown(iid) || FUnknownPrivate::iidEqual(iid, INLINE_UID_OF(Linux::IRunLoop)))
  {
    addRef();
    *obj = static_cast<Linux::IRunLoop*>(this);
    return kResultOk;
  }
  return kNoInterface;
}

int RunLoop::watch(int fd, std::function<void()> onReadable)
{
  const int id = mNextWatch++;
  mWatches.push_back({id, fd, std::move(onReadable)});
  return id;
}

void RunLoop::unwatch(int id)
{
  mWatches.erase(std::remove_if(mWatches.begin(), mWatches.end(), [id](const Watch& w) { return w.id == id; }),
                 mWatches.end());
}

// Looks up the id, not the handler: one removed and registered again during a pass has a new id,
// so its old copy is not served.
bool RunLoop::hasEvent(uint64_t id) const
{
  return std::any_of(mEventHandlers.begin(), mEventHandlers.end(), [id](const EventEntry& e) { return e.id == id; });
}

bool RunLoop::hasTimer(uint64_t id) const
{
  return std::any_of(mTimers.begin(), mTimers.end(), [id](const TimerEntry& t) { return t.id == id; });
}

std::vector<TimerInterval> RunLoop::timerIntervals() const
{
  std::vector<TimerInterval> out;
  for (const TimerEntry& t : mTimers)
    out.push_back(static_cast<TimerInterval>(t.interval.count()));
  return out;
}

void RunLoop::runOnce(std::chrono::milliseconds maxWait)
{
  // The nearest timer shortens the wait: with maxWait 50 ms and a timer due in 20 ms, poll waits
  // at most 20.
  Clock::time_point deadline = Clock::now() + maxWait;
  for (const TimerEntry& t : mTimers)
    deadline = std::min(deadline, t.due);

  // Snapshots: handlers may come and go while others are served.
  const std::vector<Watch> watches = mWatches;
  // These copies hold references too, so a handler that unregisters itself outlives its own call.
  const std::vector<EventEntry> events = mEventHandlers;
  std::vector<pollfd> fds;
  for (const Watch& w : watches)
    fds.push_back({w.fd, POLLIN, 0});
  for (const EventEntry& e : events)
    fds.push_back({e.fd, POLLIN, 0});

  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // An overdue timer makes the difference negative, which poll would take as waiting without
  // limit.
  const int timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
  const int n = poll(fds.data(), fds.size(), timeout);
  // On a timeout or a failed poll, such as one interrupted by a signal, timers are still served.
  if (n > 0)
  {
    size_t i = 0;
    for (const Watch& w : watches)
    {
      // The index advances even for skipped entries, keeping both loops in step with fds. Hang-ups
      // and errors count as ready too.
      const bool ready = fds[i++].revents != 0;
      const bool stillWatched =
        std::any_of(mWatches.begin(), mWatches.end(), [&w](const Watch& m) { return m.id == w.id; });
      if (ready && stillWatched && w.onReadable)
        w.onReadable();
    }
    for (const EventEntry& e : events)
    {
      if (fds[i++].revents != 0 && hasEvent(e.id))
        e.handler->onFDIsSet(e.fd);
    }
  }

  // Read after the descriptor handlers, so timers that came due while they ran are included.
  const Clock::time_point now = Clock::now();
  std::vector<TimerEntry> due;
  for (TimerEntry& t : mTimers)
  {
    if (t.due > now)
      continue;
    due.push_back(t);
    // A loop that fell behind does not catch up with a burst of ticks.
    t.due += t.interval;
    // With a 10 ms interval due at 100, a pass at 104 sets 110 and keeps the rhythm; one at 137
    // sets 147.
    if (t.due <= now)
      t.due = now + t.interval;
  }
  // Called after the scan because onTimer may change mTimers, which would invalidate the loop
  // above.
  for (const TimerEntry& t : due)
  {
    if (hasTimer(t.id))
      t.handler->onTimer();
  }
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
  const Clock::time_point end = Clock::now() + timeout;
  while (!done())
  {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0)
      return done();
    // The 50 ms cap gets done() checked again even when no descriptor or timer wakes poll.
    runOnce(std::min(left, std::chrono::milliseconds(50)));
  }
  return true;
}

tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  if (!newSize)
    return kInvalidArgument;
  // Recorded before the answer, so refused requests are listed too.
  mResizes.push_back(*newSize);
  if (mOnResize)
    return mOnResize(view, newSize);
  // Without a window of its own to resize, the host agrees.
  if (view)
    view->onSize(newSize);
  return kResultOk;
}

tresult PLUGIN_API PlugFrame::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (IsUnknown(iid) || FUnknownPrivate::iidEqual(iid, INLINE_UID_OF(IPlugFrame)))
  {
    addRef();
    *obj = static_cast<IPlugFrame*>(this);
    return kResultOk;
  }
  // The reference is taken on the run loop, not on this frame.
  if (mRunLoop && FUnknownPrivate::iidEqual(iid, INLINE_UID_OF(Linux::IRunLoop)))
    return mRunLoop->queryInterface(iid, obj);
  return kNoInterface;
}
} // namespace sonderlow::host
