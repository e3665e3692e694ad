#pragma once
// Small shared records of the plug-in layer.
#include <cstdint>
#include <cstring>
#include <vector>

namespace iplug
{
// Instance record handed to the plug-in constructor; VST 3 needs nothing in it.
struct InstanceInfo
{
};
using IPlugInstanceInfo = InstanceInfo;

// A parameter index with a plain value, as queued for the editor.
struct ParamTuple
{
  int idx = -1;
  double value = 0.0;
};

// A growable byte buffer. Values are kept in the machine's byte order, which
// is little-endian on every target of this project.
class IByteChunk
{
public:
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "saved states are little-endian");

  // Appends size bytes; returns the new size.
  int PutBytes(const void* data, int size)
  {
    const auto* p = static_cast<const uint8_t*>(data);
    mBytes.insert(mBytes.end(), p, p + size);
    return Size();
  }

  template <class T>
  int Put(const T* value) { return PutBytes(value, static_cast<int>(sizeof(T))); }

  // Reads size bytes at startPos; returns the position after them, or -1 when
  // they are not all present (the destination is then left untouched).
  int GetBytes(void* dst, int size, int startPos) const
  {
    if (startPos < 0 || size < 0 || static_cast<int64_t>(startPos) + size > Size())
      return -1;
    std::memcpy(dst, mBytes.data() + startPos, static_cast<size_t>(size));
    return startPos + size;
  }

  template <class T>
  int Get(T* value, int startPos) const { return GetBytes(value, static_cast<int>(sizeof(T)), startPos); }

  void Clear() { mBytes.clear(); }
  int Size() const { return static_cast<int>(mBytes.size()); }
  const uint8_t* GetData() const { return mBytes.data(); }
  uint8_t* GetData() { return mBytes.data(); }
  void Resize(int size) { mBytes.resize(static_cast<size_t>(size < 0 ? 0 : size)); }

private:
  std::vector<uint8_t> mBytes;
};
} // namespace iplug
