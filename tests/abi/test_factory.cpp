// The factory as a host reads it: its records byte for byte, its reference
// count and its answers to instance requests, good and bad.
#include <atomic>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "BundleFixture.h"
#include "config.h"

namespace sonderlow_abi
{
namespace
{
using namespace Steinberg;

// The expected images below are filled at hand-counted offsets, so these sizes must hold: 64 + 256
// + 128 + 4 = 452 for the factory. A changed layout stops the build here instead of showing up as
// a puzzling byte difference.
static_assert(sizeof(PFactoryInfo) == 452, "factory record layout");
static_assert(sizeof(PClassInfo2) == 440, "class record layout");

using Bytes = std::vector<unsigned char>;

template <class T>
Bytes BytesOf(const T& record)
{
  const auto* p = reinterpret_cast<const unsigned char*>(&record);
  return Bytes(p, p + sizeof(T));
}

// Writes text into a zero field of the given width at offset.
void PutText(Bytes& b, size_t offset, size_t width, const char* text)
{
  // Strictly less, so at least one zero stays behind the text. A failed assertion leaves only this
  // helper: the caller goes on with the field still zero.
  ASSERT_LT(std::strlen(text), width);
  std::memcpy(b.data() + offset, text, std::strlen(text));
}

// Low byte first: 0x7FFFFFFF is stored as FF FF FF 7F.
void PutLE32(Bytes& b, size_t offset, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b[offset + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// The same sixteen bytes as ClassId() in the fixture, here as unsigned values for the expected
// image. The two lists must change together.
const unsigned char kClassIdBytes[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                         0x4F, 0x72, 0x76, 0x6E, 0x52, 0x6F, 0x56, 0x4F};

Bytes ExpectedFactoryInfo()
{
  // Starting from zeros makes the tail of every text field part of the expectation.
  Bytes b(452, 0);
  PutText(b, 0, 64, "orvane");
  PutText(b, 64, 256, PLUG_URL_STR);
  PutText(b, 320, 128, PLUG_EMAIL_STR);
  PutLE32(b, 448, 16);
  return b;
}

Bytes ExpectedClassInfo2()
{
  // Each offset is the one before plus its field's width: 20 + 32 = 52 for the name, 52 + 64 = 116
  // for the flags, 116 + 4 = 120 for the subcategories.
  Bytes b(440, 0);
  std::memcpy(b.data(), kClassIdBytes, 16);
  PutLE32(b, 16, 0x7FFFFFFF);
  PutText(b, 20, 32, "Audio Module Class");
  PutText(b, 52, 64, "Sonderlow");
  PutLE32(b, 116, 2);
  PutText(b, 120, 128, "Fx");
  // vendor: 64 zero bytes at 248
  PutText(b, 312, 64, "1.0.0");
  PutText(b, 376, 64, "VST 3.6.13");
  return b;
}

// Where two records first differ, for a readable failure.
std::string FirstDifference(const Bytes& a, const Bytes& b)
{
  // Unequal sizes end the comparison here, which keeps the index into b within range below. Equal
  // inputs give an empty text, which is what the tests compare against; a is the record received
  // and b the one expected.
  if (a.size() != b.size())
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " instead of " + std::to_string(b[i]);
  return "";
}

std::u16string U16(const char16* s, size_t width) { return std::u16string(s, std::char_traits<char16_t>::length(s) < width ? std::char_traits<char16_t>::length(s) : width); }

// Every record a host can read from a factory, as bytes.
struct Records
{
  Bytes factoryInfo, classInfo, classInfo2, classInfoW;
  int32 classes = 0;
};

Records ReadRecords(IPluginFactory* f)
{
  // The records start uninitialised, so comparing two results byte for byte relies on the factory
  // filling each record to its last byte.
  Records r;
  PFactoryInfo fi;
  PClassInfo ci;
  PClassInfo2 ci2;
  PClassInfoW ciw;
  // EXPECT rather than ASSERT: the fatal form returns without a value and cannot be used in a
  // function that returns Records.
  EXPECT_EQ(f->getFactoryInfo(&fi), kResultOk);
  EXPECT_EQ(f->getClassInfo(0, &ci), kResultOk);
  // Both pointers drop their references on return, so the caller's count is unchanged. The
  // rebuilt-factory test needs this to see its last release answer 0.
  auto f2 = Query<IPluginFactory2>(f);
  auto f3 = Query<IPluginFactory3>(f);
  EXPECT_TRUE(f2 && f3);
  if (f2)
  {
    EXPECT_EQ(f2->getClassInfo2(0, &ci2), kResultOk);
  }
  if (f3)
  {
    EXPECT_EQ(f3->getClassInfoUnicode(0, &ciw), kResultOk);
  }
  r.factoryInfo = BytesOf(fi);
  r.classInfo = BytesOf(ci);
  r.classInfo2 = BytesOf(ci2);
  r.classInfoW = BytesOf(ciw);
  r.classes = f->countClasses();
  return r;
}

// Returns a raw pointer so that tests can count references themselves. A non-null result carries
// one reference the caller has to release.
IPluginFactory* CallGetPluginFactory(Module* m)
{
  auto get = reinterpret_cast<GetFactoryProc>(m->symbol("GetPluginFactory"));
  return get ? get() : nullptr;
}
} // namespace

TEST_F(BundleTest, FactoryRecordByteForByte)
{
  PFactoryInfo fi;
  // With this filler, a factory that wrote "orvane" and its terminator but not the rest of the
  // field would be reported as byte 7: 171 instead of 0.
  std::memset(static_cast<void*>(&fi), 0xAB, sizeof(fi)); // every byte must be written
  ASSERT_EQ(factory->getFactoryInfo(&fi), kResultOk);
  EXPECT_EQ(FirstDifference(BytesOf(fi), ExpectedFactoryInfo()), "");
  EXPECT_EQ(fi.flags, 16);
  EXPECT_EQ(factory->countClasses(), 1);
}

TEST_F(BundleTest, ClassRecordByteForByte)
{
  auto f2 = Query<IPluginFactory2>(factory.get());
  ASSERT_TRUE(f2);
  PClassInfo2 ci;
  std::memset(static_cast<void*>(&ci), 0xAB, sizeof(ci));
  ASSERT_EQ(f2->getClassInfo2(0, &ci), kResultOk);
  EXPECT_EQ(FirstDifference(BytesOf(ci), ExpectedClassInfo2()), "");
  EXPECT_EQ(std::memcmp(ci.cid, kClassIdBytes, 16), 0);
  EXPECT_EQ(Bytes(ci.vendor, ci.vendor + 64), Bytes(64, 0));
  Bytes name(64, 0);
  std::memcpy(name.data(), "Sonderlow", 9);
  EXPECT_EQ(BytesOf(ci.name), name);

  // The first version of the record is the head of the second.
  PClassInfo c1;
  std::memset(static_cast<void*>(&c1), 0xAB, sizeof(c1));
  ASSERT_EQ(factory->getClassInfo(0, &c1), kResultOk);
  const Bytes head = ExpectedClassInfo2();
  // The first record ends after the name, 16 + 4 + 32 + 64 = 116 bytes, just where the second goes
  // on with its flags.
  EXPECT_EQ(FirstDifference(BytesOf(c1), Bytes(head.begin(), head.begin() + sizeof(PClassInfo))), "");
}

TEST_F(BundleTest, ClassRecordInUtf16)
{
  auto f3 = Query<IPluginFactory3>(factory.get());
  ASSERT_TRUE(f3);
  PClassInfoW w;
  std::memset(static_cast<void*>(&w), 0xAB, sizeof(w));
  ASSERT_EQ(f3->getClassInfoUnicode(0, &w), kResultOk);
  EXPECT_EQ(std::memcmp(w.cid, kClassIdBytes, 16), 0);
  EXPECT_EQ(w.cardinality, 0x7FFFFFFF);
  const Bytes expected = ExpectedClassInfo2();
  // Category stays 8-bit text in the wide record too, so it can be checked against bytes 20 to 51
  // of the same image.
  EXPECT_EQ(Bytes(w.category, w.category + 32), Bytes(expected.begin() + 20, expected.begin() + 52));
  EXPECT_EQ(w.classFlags, 2u);
  EXPECT_STREQ(w.subCategories, "Fx");

  // Each UTF-16 field: its text, then zeros to the end of the field.
  struct Field
  {
    const char16* text;
    size_t width;
    std::u16string expected;
  };
  const Field fields[] = {{w.name, 64, u"Sonderlow"}, {w.vendor, 64, u""}, {w.version, 64, u"1.0.0"}, {w.sdkVersion, 64, u"VST 3.6.13"}};
  for (const Field& f : fields)
  {
    // U16 stops at the first zero and cannot see what follows, hence the loop after it: for
    // "1.0.0" it checks units 5 to 63, for the empty vendor all 64.
    EXPECT_EQ(U16(f.text, f.width), f.expected);
    for (size_t i = f.expected.size(); i < f.width; ++i)
      ASSERT_EQ(f.text[i], 0) << "unit " << i << " after " << std::string(f.expected.begin(), f.expected.end());
  }
}

TEST_F(BundleTest, RecordQueriesOutsideTheClassList)
{
  auto f3 = Query<IPluginFactory3>(factory.get());
  ASSERT_TRUE(f3);
  PClassInfo c1;
  PClassInfo2 c2;
  PClassInfoW cw;
  // With one class only index 0 is valid. 1 is the first past the end, and the negative and
  // extreme values catch a bounds check that tests one side only.
  for (int32 index : {-1, 1, 2, INT_MAX, INT_MIN})
  {
    EXPECT_EQ(f3->getClassInfo(index, &c1), kInvalidArgument) << index;
    EXPECT_EQ(f3->getClassInfo2(index, &c2), kInvalidArgument) << index;
    EXPECT_EQ(f3->getClassInfoUnicode(index, &cw), kInvalidArgument) << index;
  }
  EXPECT_EQ(f3->getFactoryInfo(nullptr), kInvalidArgument);
  EXPECT_EQ(f3->getClassInfo(0, nullptr), kInvalidArgument);
  EXPECT_EQ(f3->getClassInfo2(0, nullptr), kInvalidArgument);
  EXPECT_EQ(f3->getClassInfoUnicode(0, nullptr), kInvalidArgument);
}

TEST_F(BundleTest, FactoryInterfacesAndHostContext)
{
  auto f2 = Query<IPluginFactory2>(factory.get());
  auto f3 = Query<IPluginFactory3>(factory.get());
  ASSERT_TRUE(f2 && f3);
  // An object must answer every query for FUnknown with the same pointer, so equal identities mean
  // one object. Identity has already given its reference back, so its result is only good for
  // comparing.
  EXPECT_EQ(Identity(f2.get()), Identity(factory.get()));
  EXPECT_EQ(Identity(f3.get()), Identity(factory.get()));

  // A non-null start value shows that a refusal really writes null instead of leaving the pointer
  // alone.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->queryInterface(Vst::IComponent::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(factory->queryInterface(IPluginFactory::iid, nullptr), kInvalidArgument);

  EXPECT_EQ(f3->setHostContext(&hostApp), kResultOk);
  EXPECT_EQ(f3->setHostContext(nullptr), kResultOk);
  EXPECT_EQ(hostApp.refCount(), 1u) << "the factory keeps no reference to the host context";
}

TEST_F(BundleTest, SharedThenRebuiltFactory)
{
  const Records first = ReadRecords(factory.get());
  factory = nullptr; // the fixture's reference; now none is held

  IPluginFactory* a = CallGetPluginFactory(module);
  ASSERT_NE(a, nullptr);
  IPluginFactory* b = CallGetPluginFactory(module);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->countClasses(), 1) << "the class is registered once";
  // addRef answers the new count: two from the calls plus this one make 3. Three releases then
  // step through 2, 1 and 0, after which neither a nor b may be used.
  EXPECT_EQ(b->addRef(), 3u) << "two calls hold two references";
  EXPECT_EQ(b->release(), 2u);
  EXPECT_EQ(b->release(), 1u);
  EXPECT_EQ(a->release(), 0u); // destroys it

  IPluginFactory* c = CallGetPluginFactory(module);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->addRef(), 2u) << "a rebuilt factory starts with one reference";
  EXPECT_EQ(c->release(), 1u);
  const Records again = ReadRecords(c);
  EXPECT_EQ(again.classes, 1);
  EXPECT_EQ(FirstDifference(again.factoryInfo, first.factoryInfo), "");
  EXPECT_EQ(FirstDifference(again.classInfo, first.classInfo), "");
  EXPECT_EQ(FirstDifference(again.classInfo2, first.classInfo2), "");
  EXPECT_EQ(FirstDifference(again.classInfoW, first.classInfoW), "");
  EXPECT_EQ(c->release(), 0u);
}

TEST_F(BundleTest, FactoryTakenAndGivenBackFromTwoThreads)
{
  // Hosts are asked to keep to one thread here; one that does not must still
  // never be handed a factory that is being destroyed.
  factory = nullptr;
  // A starting gate: each thread reports in and spins until both have, so that their loops
  // overlap.
  std::atomic<int> ready{0};
  std::atomic<int> wrong{0};
  auto churn = [&] {
    ++ready;
    while (ready.load() < 2)
      std::this_thread::yield();
    for (int i = 0; i < 2000; ++i)
    {
      IPluginFactory* f = CallGetPluginFactory(module);
      // Failures are only counted here and judged after the joins. A class count other than 1
      // would point to a factory half built, torn down or registered twice.
      if (!f || f->countClasses() != 1)
        ++wrong;
      if (f)
        f->release();
    }
  };
  std::thread t0(churn), t1(churn);
  t0.join();
  t1.join();
  EXPECT_EQ(wrong.load(), 0);
  // With both threads finished, this call's reference must be the only one; a single leaked
  // reference would make the release answer 1.
  IPluginFactory* f = CallGetPluginFactory(module);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->release(), 0u) << "every reference was given back";
}

TEST_F(BundleTest, ClassIdDifferingInAnyByteGetsNoInstance)
{
  for (int i = 0; i < 16; ++i)
  {
    TUID cid;
    std::memcpy(cid, ClassId(), sizeof(TUID));
    // The id is copied afresh each round, so exactly one bit of one byte differs: byte 0 turns
    // from 0xF2 into 0x72, byte 15 from 0x4F into 0x4E.
    cid[i] = static_cast<char>(cid[i] ^ (i == 15 ? 0x01 : 0x80));
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->createInstance(cid, Vst::IComponent::iid, &obj), kNoInterface) << "byte " << i;
    EXPECT_EQ(obj, nullptr) << "byte " << i;
  }
}

TEST_F(BundleTest, NullArgumentsToCreateInstance)
{
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->createInstance(nullptr, Vst::IComponent::iid, &obj), kInvalidArgument);
  EXPECT_EQ(obj, nullptr);
  // Set again because the call before has just nulled it; otherwise the next check would pass
  // without a write.
  obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->createInstance(ClassId(), nullptr, &obj), kInvalidArgument);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(factory->createInstance(ClassId(), Vst::IComponent::iid, nullptr), kInvalidArgument);
}

TEST_F(BundleTest, InterfaceTheInstanceLacksGetsNothing)
{
  // Under the leak checker this also shows the refused object is destroyed.
  void* obj = reinterpret_cast<void*>(1);
  // The class id is valid, so the refusal can only come from the interface asked for.
  EXPECT_EQ(factory->createInstance(ClassId(), IPluginFactory::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
}

TEST_F(BundleTest, InstanceIsOneObjectBehindItsInterfaces)
{
  for (const FUID* iid : {&Vst::IComponent::iid, &Vst::IAudioProcessor::iid, &Vst::IEditController::iid})
  {
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(ClassId(), iid->toTUID(), &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    // obj points at the requested interface, and each of the three derives singly from FUnknown,
    // so it can be used as one whichever was asked for.
    auto* u = static_cast<FUnknown*>(obj);
    auto component = Query<Vst::IComponent>(u);
    auto processor = Query<Vst::IAudioProcessor>(u);
    auto controller = Query<Vst::IEditController>(u);
    ASSERT_TRUE(component && processor && controller);
    EXPECT_EQ(Identity(component.get()), Identity(processor.get()));
    EXPECT_EQ(Identity(component.get()), Identity(controller.get()));
    // The three queries hold references to the same object; they must go first, or the release
    // below could not answer 0.
    component = nullptr;
    processor = nullptr;
    controller = nullptr;
    EXPECT_EQ(u->release(), 0u) << "the host holds the only reference";
  }
}

TEST_F(BundleTest, TwoThreadsCreateInstancesAtOnce)
{
  auto reference = CreateInstance();
  ASSERT_TRUE(reference) << error;
  // Taken from an instance made alone, as the measure for those made in parallel.
  const int32 params = reference->controller()->getParameterCount();
  reference.reset();

  for (int round = 0; round < 4; ++round)
  {
    std::atomic<int> ready{0};
    IPtr<Vst::IComponent> made[2];
    auto create = [&](int k) {
      ++ready;
      while (ready.load() < 2)
        std::this_thread::yield();
      // Each thread writes its own slot, and the slots are read only after the joins, so no lock
      // is needed.
      made[k] = CreateComponent();
    };
    std::thread t0(create, 0), t1(create, 1);
    t0.join();
    t1.join();
    ASSERT_TRUE(made[0] && made[1]) << "round " << round;
    EXPECT_NE(Identity(made[0].get()), Identity(made[1].get()));
    for (auto& c : made)
    {
      ASSERT_EQ(c->initialize(&hostApp), kResultOk);
      auto controller = Query<Vst::IEditController>(c.get());
      ASSERT_TRUE(controller);
      EXPECT_EQ(controller->getParameterCount(), params);
      // Lets go of the controller before terminate, leaving the component pointer as the test's
      // only hold on the instance.
      controller = nullptr;
      EXPECT_EQ(c->terminate(), kResultOk);
    }
  }
  // Nine instances have been initialized with this context by now, one alone and two in each of
  // four rounds; one reference kept by any of them would show as 2.
  EXPECT_EQ(hostApp.refCount(), 1u) << "terminate gives the host context back";
}
} // namespace sonderlow_abi
