// The user-interface timer on a host's run loop: a tick that ends the timer.
#include <gtest/gtest.h>

#include <memory>

#include "IPlug/IPlugTimer.h"
#include "test_vst3_doubles.h"

using vst3test::FakeRunLoop;

// An editor that closes while it handles a tick takes its drawing timer with
// it: the timer goes from within the call of its own function, which still
// runs to its end. Hosts differ in whether they hold on to the handler while
// they call it and after it was unregistered.
TEST(Timer, DestroyedFromItsOwnTick)
{
  for (bool hostKeepsHandler : {false, true})
  {
    SCOPED_TRACE(hostKeepsHandler ? "host keeps the handler" : "host lets the handler go");
    FakeRunLoop loop;
    loop.keepHandlers = hostKeepsHandler;
    int ticks = 0;
    std::unique_ptr<iplug::Timer> timer;
    timer.reset(iplug::Timer::Create(
      [&timer, &ticks](iplug::Timer&) {
        timer.reset();
        ++ticks;
      },
      20));
    timer->SetRunLoop(&loop);
    loop.Tick();
    EXPECT_EQ(timer, nullptr);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(loop.timers.empty());
    EXPECT_EQ(loop.unregistered, 1);

    // Whatever the host still calls does nothing.
    loop.Tick();
    for (Steinberg::Linux::ITimerHandler* h : loop.kept)
      h->onTimer();
    EXPECT_EQ(ticks, 1);
    loop.ReleaseKept();
    EXPECT_EQ(loop.refs, 0);
  }
}
