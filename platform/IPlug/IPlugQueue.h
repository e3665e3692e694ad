#pragma once
// A lock-free ring for one producer thread and one consumer thread. Of its N
// slots N - 1 can hold elements: one stays free so that a full ring and an
// empty ring have different positions.
#include <atomic>
#include <cstddef>
#include <vector>

namespace iplug
{
template <class T>
class IPlugQueue
{
public:
  // Allocates all slots now; Push and Pop never allocate.
  explicit IPlugQueue(size_t size) : mData(size < 2 ? 2 : size) {}
  IPlugQueue(const IPlugQueue&) = delete;
  IPlugQueue& operator=(const IPlugQueue&) = delete;

  // Producer: false when the ring is full (the element is not stored).
  bool Push(const T& item)
  {
    const size_t w = mWritePos.load(std::memory_order_relaxed);
    const size_t next = Next(w);
    if (next == mReadPos.load(std::memory_order_acquire))
      return false;
    mData[w] = item;
    mWritePos.store(next, std::memory_order_release);
    return true;
  }

  // Consumer: false when the ring is empty (item is left as it was).
  bool Pop(T& item)
  {
    const size_t r = mReadPos.load(std::memory_order_relaxed);
    if (r == mWritePos.load(std::memory_order_acquire))
      return false;
    item = mData[r];
    mReadPos.store(Next(r), std::memory_order_release);
    return true;
  }

  // Exact on either side's own thread; a lower bound (consumer) or an upper
  // bound (producer) while the other side runs.
  size_t ElementsAvailable() const
  {
    const size_t w = mWritePos.load(std::memory_order_acquire);
    const size_t r = mReadPos.load(std::memory_order_acquire);
    return (w + mData.size() - r) % mData.size();
  }

  size_t Capacity() const { return mData.size() - 1; }

private:
  size_t Next(size_t pos) const { return pos + 1 == mData.size() ? 0 : pos + 1; }

  std::vector<T> mData;
  std::atomic<size_t> mWritePos{0};
  std::atomic<size_t> mReadPos{0};
};
} // namespace iplug
