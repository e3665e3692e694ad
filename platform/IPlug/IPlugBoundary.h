#pragma once
// Nothing may leave a function that the host calls as an exception: it would
// end the host's process. Each such entry runs its body through CallGuarded,
// which answers the entry's failure value instead. Bodies are written so that
// what they change before a throw (an allocation that fails) is undone by the
// stack, or by the undo step given here.
#include <type_traits>

namespace iplug
{
// undo puts the object back as it was before the body began. It must not
// throw itself.
template <class Body, class Undo>
std::invoke_result_t<Body&> CallGuarded(std::invoke_result_t<Body&> failure, Body&& body, Undo&& undo) noexcept
{
  try
  {
    return body();
  }
  catch (...)
  {
    undo();
    return failure;
  }
}

// For a body that leaves nothing to undo.
template <class Body>
std::invoke_result_t<Body&> CallGuarded(std::invoke_result_t<Body&> failure, Body&& body) noexcept
{
  return CallGuarded(failure, body, [] {});
}

// For an entry that answers nothing, such as a run loop's tick: a throw ends
// the call and no more.
template <class Body>
void CallGuarded(Body&& body) noexcept
{
  try
  {
    body();
  }
  catch (...)
  {
  }
}
} // namespace iplug
