// The class factory on its own, with create functions that fail in the ways
// the plug-in's cannot be made to: null objects, exceptions, objects without
// the requested interface.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "VST3SDK/pluginfactory.h"
#include "pluginterfaces/vst/ivstcomponent.h"

using namespace Steinberg;

namespace
{
const TUID kCid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

PFactoryInfo Info()
{
  PFactoryInfo fi;
  std::strcpy(fi.vendor, "v");
  fi.flags = PFactoryInfo::kUnicode;
  return fi;
}

PClassInfo2 Class(const char* name = "C")
{
  PClassInfo2 ci;
  std::memcpy(ci.cid, kCid, sizeof(TUID));
  ci.cardinality = PClassInfo::kManyInstances;
  std::strcpy(ci.category, "Audio Module Class");
  // The copy leaves the last byte of the field alone, so a name of full length still ends in the
  // zero put there by the constructor.
  std::strncpy(ci.name, name, sizeof(ci.name) - 1);
  return ci;
}

// An object that answers only FUnknown and counts its destruction.
std::atomic<int> gDestroyed{0};
// The count begins at one, which belongs to whoever created the object. A successful query adds
// one for the caller, so the factory has to give up its own in both outcomes: after success the
// caller's remains, after a refusal the object dies.
struct Plain final : FUnknown
{
  std::atomic<uint32> refs{1};
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
      addRef();
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    // The output is cleared before a refusal, as COM rules require.
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refs; }
  uint32 PLUGIN_API release() override
  {
    // The new count is kept in a local because refs is gone once the object has deleted itself.
    const uint32 n = --refs;
    if (n == 0)
    {
      ++gDestroyed;
      delete this;
    }
    return n;
  }
};

FUnknown* MakePlain(void*) { return new Plain; }
FUnknown* MakeNull(void*) { return nullptr; }
FUnknown* ThrowBadAlloc(void*) { throw std::bad_alloc(); }
FUnknown* ThrowOther(void*) { throw std::runtime_error("construction failed"); }
// An int is not a std::exception, so a handler for that type misses it and only a catch-all stops
// it.
FUnknown* ThrowInt(void*) { throw 7; }

// The factory releases itself; this holds it for a test's duration.
struct Factory
{
  // Created with one reference, which the destructor gives back. A test that returns early through
  // an ASSERT therefore still frees the factory.
  CPluginFactory* f = new CPluginFactory(Info());
  ~Factory()
  {
    if (f)
      f->release();
  }
};
} // namespace

TEST(PluginFactory, FailedCreationsAnswerNoInterfaceAndNull)
{
  struct Case
  {
    const char* what;
    CPluginFactory::CreateFunc create;
  };
  const Case cases[] = {
    {"null object", MakeNull},
    {"bad_alloc", ThrowBadAlloc},
    {"other exception", ThrowOther},
    {"non-standard exception", ThrowInt},
  };
  for (const Case& c : cases)
  {
    // A new factory for each case, because the rows share one class id and would otherwise be
    // registered side by side.
    Factory fac;
    const PClassInfo2 ci = Class();
    ASSERT_TRUE(fac.f->registerClass(&ci, c.create));
    // Starts as a non-null dummy, so the check below proves that createInstance wrote null and did
    // not just leave the pointer alone.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(fac.f->createInstance(kCid, FUnknown::iid, &obj), kNoInterface) << c.what;
    EXPECT_EQ(obj, nullptr) << c.what;
  }
}

TEST(PluginFactory, ObjectWithoutTheInterfaceIsDestroyed)
{
  Factory fac;
  const PClassInfo2 ci = Class();
  ASSERT_TRUE(fac.f->registerClass(&ci, MakePlain));
  // The counter is shared by the whole program, so the test compares differences and does not
  // expect to start from zero.
  const int before = gDestroyed.load();
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(fac.f->createInstance(kCid, Vst::IComponent::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  // The object was created, refused the query for IComponent, and lost its one reference. Without
  // that release it would leak and the count would stand still.
  EXPECT_EQ(gDestroyed.load(), before + 1);

  // With the interface, the caller holds the only reference.
  ASSERT_EQ(fac.f->createInstance(kCid, FUnknown::iid, &obj), kResultOk);
  ASSERT_NE(obj, nullptr);
  // Zero shows that the factory kept no reference of its own; had it done so, this would answer 1.
  EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);
  EXPECT_EQ(gDestroyed.load(), before + 2);
}

TEST(PluginFactory, RegistrationAndLookup)
{
  Factory fac;
  const PClassInfo2 ci = Class();
  // registerClass is overloaded for both record types, so the null needs a type to select one.
  EXPECT_FALSE(fac.f->registerClass(static_cast<const PClassInfo2*>(nullptr), MakePlain));
  EXPECT_FALSE(fac.f->registerClass(&ci, nullptr));
  // Neither refused registration left an entry behind.
  EXPECT_EQ(fac.f->countClasses(), 0);
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(fac.f->createInstance(kCid, FUnknown::iid, &obj), kNoInterface) << "nothing registered";
  EXPECT_EQ(obj, nullptr);

  // A first-version record becomes a second-version one with empty extras.
  PClassInfo c1(kCid, 1, "Audio Module Class", "Old");
  ASSERT_TRUE(fac.f->registerClass(&c1, MakePlain));
  EXPECT_TRUE(fac.f->isClassRegistered(FUID::fromTUID(kCid)));
  // The record is read back through the second-version call: name and cardinality are carried
  // over, flags are 0 and the SDK version is an empty string.
  PClassInfo2 back;
  ASSERT_EQ(fac.f->getClassInfo2(0, &back), kResultOk);
  EXPECT_STREQ(back.name, "Old");
  EXPECT_EQ(back.cardinality, 1);
  EXPECT_EQ(back.classFlags, 0u);
  EXPECT_STREQ(back.sdkVersion, "");

  fac.f->removeAllClasses();
  EXPECT_EQ(fac.f->countClasses(), 0);
  EXPECT_FALSE(fac.f->isClassRegistered(FUID::fromTUID(kCid)));
}

TEST(PluginFactory, DestructionClearsTheModulePointerOnlyWhenItIsThisFactory)
{
  // Plain pointers instead of the Factory holder, since the test itself ends both objects and
  // looks at each count.
  auto* a = new CPluginFactory(Info());
  auto* b = new CPluginFactory(Info());
  gPluginFactory = a;
  EXPECT_EQ(b->release(), 0u);
  EXPECT_EQ(gPluginFactory, a) << "another factory's end leaves it";
  // A release that leaves a reference must not touch the global pointer. The count goes 2, 1, 0,
  // and the pointer is cleared at 0.
  EXPECT_EQ(a->addRef(), 2u);
  EXPECT_EQ(a->release(), 1u);
  EXPECT_EQ(gPluginFactory, a);
  EXPECT_EQ(a->release(), 0u);
  EXPECT_EQ(gPluginFactory, nullptr);
}

TEST(PluginFactory, Utf8ToUtf16)
{
  struct Case
  {
    const char* what;
    std::string utf8;
    // Size of the destination in UTF-16 units, terminator included: a width of 4 leaves room for
    // three.
    uint32 width;
    std::u16string utf16;
  };
  // A malformed sequence gives one U+FFFD for each of its bytes here, so the three bytes of an
  // encoded surrogate give three. A pair needs two units: after "ab" in a width of 4 just one is
  // free, so the pair is dropped and the "c" behind it does not move up. Some literals are split
  // because a hex escape would swallow a following "b", "5" or "c".
  const Case cases[] = {
    {"ascii", "Sonderlow", 64, u"Sonderlow"},
    {"two-byte", "caf\xC3\xA9", 64, u"caf\u00E9"},
    {"three-byte", "\xE2\x82\xAC" "5", 64, u"\u20AC5"},
    {"four-byte: a surrogate pair", "a\xF0\x9F\x8E\xB5", 64, u"a\U0001F3B5"},
    {"lone continuation byte", "a\x80" "b", 64, u"a\uFFFDb"},
    {"byte never valid", "\xFF", 64, u"\uFFFD"},
    {"overlong", "\xC0\x80", 64, u"\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", 64, u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", 64, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"cut sequence", "x\xE2\x82", 64, u"x\uFFFD\uFFFD"},
    {"cut to the width, terminator kept", "abcdef", 4, u"abc"},
    {"a pair that does not fit is left out", "ab\xF0\x9F\x8E\xB5" "c", 4, u"ab"},
    {"empty", "", 8, u""},
  };
  for (const Case& c : cases)
  {
    char16 dst[64];
    // Fills each unit with 0x5555, a value the converter would not leave there by accident.
    std::memset(dst, 0x55, sizeof(dst));
    // The source length includes the terminator.
    utf8ToUtf16(dst, c.width, c.utf8.c_str(), static_cast<uint32>(c.utf8.size() + 1));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dst)), c.utf16) << c.what;
    // The rest of the field must be zero up to the width, not just the unit after the text.
    for (uint32 i = static_cast<uint32>(c.utf16.size()); i < c.width; ++i)
      EXPECT_EQ(dst[i], 0) << c.what << " at " << i;
    // With a width below 64 the unit right behind it must still hold the fill. At 64 there is none
    // behind it, so the last unit is looked at instead.
    EXPECT_EQ(dst[c.width < 64 ? c.width : 63], c.width < 64 ? 0x5555 : 0) << c.what << ": wrote past the width";
  }

  // A source field filled to its width without a terminator ends there.
  const char field[3] = {'a', 'b', 'c'};
  char16 dst[8];
  // The limit of 2 is one less than the array holds, so a "c" in the result would mean that
  // reading went past it.
  utf8ToUtf16(dst, 8, field, 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dst)), u"ab");
  // A null source gives an empty text. The unit held "a" from the call before, so a zero proves
  // that it was written.
  utf8ToUtf16(dst, 8, nullptr, 4);
  EXPECT_EQ(dst[0], 0);
}
