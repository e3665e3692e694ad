// The host-side objects the bundle is driven with: a fault in them would
// show up as a fault of the plug-in.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "HostKit.h"

namespace sonderlow_abi
{
using namespace Steinberg;
using sonderlow::host::MemoryStream;
using sonderlow::host::ParameterChanges;
using sonderlow::host::ParamValueQueue;

TEST(HostMemoryStream, SeeksOutsideAreRefusedAndLeaveThePosition)
{
  MemoryStream s(std::vector<char>{'a', 'b', 'c', 'd'});
  // No seek can give -7, so reading 2 afterwards shows that the call wrote the new position.
  int64 pos = -7;
  ASSERT_EQ(s.seek(2, IBStream::kIBSeekSet, &pos), kResultOk);
  EXPECT_EQ(pos, 2);
  struct Case
  {
    int64 offset;
    int32 mode;
  };
  // From position 2 of 4 bytes, the first three land on -1: 0 - 1, 2 - 3 and 4 - 5. LLONG_MAX from
  // 2 would overflow int64, so the sum can't simply be formed and then range-checked. The last two
  // have a valid offset but a mode outside 0 to 2.
  for (const Case& c : {Case{-1, IBStream::kIBSeekSet}, Case{-3, IBStream::kIBSeekCur}, Case{-5, IBStream::kIBSeekEnd},
                        Case{LLONG_MIN, IBStream::kIBSeekCur}, Case{LLONG_MAX, IBStream::kIBSeekCur},
                        Case{0, 3}, Case{0, -1}})
  {
    EXPECT_EQ(s.seek(c.offset, c.mode, nullptr), kInvalidArgument) << c.offset << " from " << c.mode;
    // pos already holds 2, so a failing tell would slip through the next check; hence the ASSERT.
    ASSERT_EQ(s.tell(&pos), kResultOk);
    EXPECT_EQ(pos, 2);
  }
}

TEST(HostMemoryStream, ReadsStopAtTheEndAndWritesPastItFillWithZeros)
{
  MemoryStream s(std::vector<char>{'a', 'b'});
  // The filler shows that a short read leaves the rest of the buffer untouched.
  char buf[4] = {'x', 'x', 'x', 'x'};
  int32 n = -1;
  ASSERT_EQ(s.read(buf, 4, &n), kResultOk);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::memcmp(buf, "abxx", 4), 0);
  // At the end a read still succeeds; only the count of 0 tells the caller.
  EXPECT_EQ(s.read(buf, 4, &n), kResultOk);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(s.read(buf, -1, &n), kInvalidArgument);
  EXPECT_EQ(s.read(nullptr, 1, &n), kInvalidArgument);

  ASSERT_EQ(s.seek(4, IBStream::kIBSeekSet, nullptr), kResultOk);
  char z = 'z';
  ASSERT_EQ(s.write(&z, 1, &n), kResultOk);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(s.bytes(), (std::vector<char>{'a', 'b', 0, 0, 'z'}));
}

TEST(HostParameterChanges, OnePointPerOffsetInOrderAndOneQueuePerId)
{
  ParameterChanges changes;
  EXPECT_TRUE(changes.add(5, 10, 0.5));
  // Added after offset 10 but must come out as point 0.
  EXPECT_TRUE(changes.add(5, 0, 0.1));
  EXPECT_TRUE(changes.add(5, 10, 0.7)); // replaces the point at 10
  EXPECT_TRUE(changes.add(2, 3, 0.2));
  EXPECT_FALSE(changes.add(2, -1, 0.2));
  ASSERT_EQ(changes.getParameterCount(), 2);
  EXPECT_EQ(changes.getParameterData(2), nullptr);
  EXPECT_EQ(changes.getParameterData(-1), nullptr);

  // Queues keep the order of their first add: id 5 comes before id 2.
  Vst::IParamValueQueue* q = changes.getParameterData(0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->getParameterId(), 5u);
  ASSERT_EQ(q->getPointCount(), 2);
  int32 offset = -1;
  double value = -1;
  ASSERT_EQ(q->getPoint(0, offset, value), kResultOk);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(value, 0.1);
  ASSERT_EQ(q->getPoint(1, offset, value), kResultOk);
  EXPECT_EQ(offset, 10);
  EXPECT_EQ(value, 0.7);
  EXPECT_EQ(q->getPoint(2, offset, value), kResultFalse);
}
} // namespace sonderlow_abi
