/*
 * Keeps a list of class records with their create functions and answers the host's questions about
 * them by index or by class id. Registration stores every record twice, as given in 8-bit text and
 * converted to UTF-16, so the query methods only check the index and copy. Creation searches the
 * list by id, runs the stored function and passes on the interface the host asked for. Lifetime
 * rests on an atomic reference count that starts at one for the creator; the release that takes it
 * to zero deletes the factory under the module lock.
 */
#include "pluginfactory.h"

#include <cstring>
#include <new>

namespace Steinberg
{
IPluginFactory* gPluginFactory = nullptr;

namespace
{
// Copies a text field whole, including the zeros after its text.
template <size_t N>
void copyField(char8 (&dst)[N], const char8 (&src)[N])
{
  // Both arrays share the template size N, so fields of different lengths fail to compile instead
  // of being overrun.
  std::memcpy(dst, src, N);
}

// Decodes one UTF-8 sequence from s (n bytes available, n > 0); returns its
// length and sets cp, or returns 1 with U+FFFD for a malformed sequence.
uint32 decodeUtf8(const uint8* s, uint32 n, uint32& cp)
{
  // Example: E2 82 AC gives len 3 and cp 0x02; the second byte makes cp 0x82 and the third makes
  // it 0x20AC, the euro sign.
  const uint8 b = s[0];
  uint32 len = 0;
  uint8 lo = 0x80, hi = 0xBF; // allowed range of the second byte
  if (b < 0x80)
  {
    cp = b;
    return 1;
  }
  else if (b >= 0xC2 && b <= 0xDF)
  {
    len = 2;
    cp = b & 0x1Fu;
  }
  else if (b >= 0xE0 && b <= 0xEF)
  {
    len = 3;
    cp = b & 0x0Fu;
    if (b == 0xE0)
      lo = 0xA0; // overlong
    else if (b == 0xED)
      hi = 0x9F; // surrogates
  }
  else if (b >= 0xF0 && b <= 0xF4)
  {
    len = 4;
    cp = b & 0x07u;
    if (b == 0xF0)
      lo = 0x90; // overlong
    else if (b == 0xF4)
      hi = 0x8F; // above U+10FFFF
  }
  else
  {
    // Lone continuation bytes (80 to BF) and the lead bytes C0, C1 and F5 to FF end up here.
    cp = 0xFFFD;
    return 1;
  }
  // Checked before the loop reads s[1] and beyond. A text cut off after E2 82 yields two U+FFFD,
  // one for each byte, since only one byte is consumed at a time.
  if (len > n)
  {
    cp = 0xFFFD;
    return 1;
  }
  for (uint32 i = 1; i < len; ++i)
  {
    const uint8 c = s[i];
    // The narrowed range applies to the second byte only; later bytes may be 80 to BF. On failure
    // just the lead byte is consumed, so E2 41 42 becomes U+FFFD, then A and B.
    if (c < (i == 1 ? lo : 0x80) || c > (i == 1 ? hi : 0xBF))
    {
      cp = 0xFFFD;
      return 1;
    }
    cp = (cp << 6) | (c & 0x3Fu);
  }
  return len;
}

void toUnicode(PClassInfoW& w, const PClassInfo2& a)
{
  std::memset(static_cast<void*>(&w), 0, sizeof(w));
  std::memcpy(w.cid, a.cid, sizeof(TUID));
  w.cardinality = a.cardinality;
  // Category and subcategories are 8-bit text in both records and are copied as they are; only the
  // name, vendor and version texts are converted.
  copyField(w.category, a.category);
  utf8ToUtf16(w.name, PClassInfo::kNameSize, a.name, PClassInfo::kNameSize);
  w.classFlags = a.classFlags;
  copyField(w.subCategories, a.subCategories);
  utf8ToUtf16(w.vendor, PClassInfoW::kVendorSize, a.vendor, PClassInfo2::kVendorSize);
  utf8ToUtf16(w.version, PClassInfoW::kVersionSize, a.version, PClassInfo2::kVersionSize);
  utf8ToUtf16(w.sdkVersion, PClassInfoW::kVersionSize, a.sdkVersion, PClassInfo2::kVersionSize);
}
} // namespace

void utf8ToUtf16(char16* dst, uint32 dstSize, const char8* src, uint32 srcSize)
{
  if (!dst || dstSize == 0)
    return;
  uint32 out = 0;
  if (src)
  {
    const auto* s = reinterpret_cast<const uint8*>(src);
    uint32 n = 0;
    // The length is bounded by srcSize because a field may be filled to its last byte without a
    // zero.
    while (n < srcSize && s[n] != 0)
      ++n;
    uint32 pos = 0;
    while (pos < n)
    {
      uint32 cp = 0;
      pos += decodeUtf8(s + pos, n - pos, cp);
      const uint32 units = cp >= 0x10000 ? 2 : 1;
      // With dstSize 4, three single units fit, as 2 + 1 is below 4, and a fourth stops the loop.
      // A surrogate pair at out 2 stops it too, so no half pair is written.
      if (out + units >= dstSize) // keep room for the terminator
        break;
      if (units == 1)
      {
        dst[out++] = static_cast<char16>(cp);
      }
      else
      {
        // Example: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200
        // give DE00.
        cp -= 0x10000;
        dst[out++] = static_cast<char16>(0xD800 + (cp >> 10));
        dst[out++] = static_cast<char16>(0xDC00 + (cp & 0x3FF));
      }
    }
  }
  // The loop above leaves out below dstSize, so at least one zero is written here. A null source
  // gives a field of zeros.
  while (out < dstSize)
    dst[out++] = 0;
}

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
  // A factory that was never published, or is no longer the current one, must leave the pointer
  // alone.
  if (gPluginFactory == this)
    gPluginFactory = nullptr;
}

std::mutex& CPluginFactory::moduleLock()
{
  // A function-local static is built on first use, in a thread-safe way, so the lock is ready even
  // for calls made during static initialization.
  static std::mutex sLock;
  return sLock;
}

bool CPluginFactory::registerClass(const PClassInfo* info, CreateFunc createFunc, void* context)
{
  if (!info || !createFunc)
    return false;
  // The short record is widened and goes through the other overload, which keeps a single path
  // into the list. Fields it lacks stay as a default-made PClassInfo2 has them.
  PClassInfo2 info2;
  std::memcpy(info2.cid, info->cid, sizeof(TUID));
  info2.cardinality = info->cardinality;
  copyField(info2.category, info->category);
  copyField(info2.name, info->name);
  return registerClass(&info2, createFunc, context);
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context)
{
  if (!info || !createFunc)
    return false;
  try
  {
    ClassEntry entry;
    entry.info8 = *info;
    toUnicode(entry.info16, *info);
    entry.createFunc = createFunc;
    entry.context = context;
    // Duplicate ids are not refused; createInstance uses the first match. When the list cannot
    // grow, it stays as it was and the caller gets false.
    mClasses.push_back(entry);
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
  return true;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const
{
  for (const ClassEntry& c : mClasses)
    if (FUnknownPrivate::iidEqual(c.info8.cid, cid.toTUID()))
      return true;
  return false;
}

void CPluginFactory::removeAllClasses() { mClasses.clear(); }

// The returned pointer goes into the vector and holds only until a class is added or the list is
// cleared. The negative test comes before the cast, which would turn -1 into a huge index.
const CPluginFactory::ClassEntry* CPluginFactory::entryAt(int32 index) const
{
  if (index < 0 || static_cast<size_t>(index) >= mClasses.size())
    return nullptr;
  return &mClasses[static_cast<size_t>(index)];
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  if (!iid)
  {
    *obj = nullptr;
    return kInvalidArgument;
  }
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
      FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid))
  {
    // The four ids share one pointer because the factory interfaces form a single inheritance
    // chain ending in IPluginFactory3.
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef() { return ++mRefCount; }

uint32 PLUGIN_API CPluginFactory::release()
{
  // Above one the count cannot reach zero here, so no lock is needed.
  uint32 n = mRefCount.load();
  // A failed exchange reloads n with the current count, so the loop tries again or, once it sees
  // one, goes on to the locked path.
  while (n > 1)
    if (mRefCount.compare_exchange_weak(n, n - 1))
      return n - 1;

  // The last reference: GetPluginFactory must not hand this factory out
  // between the count reaching zero and gPluginFactory being cleared.
  std::lock_guard<std::mutex> lock(moduleLock());
  // Another thread may have added a reference while this one waited for the lock: a count of 2
  // then drops to 1 and the factory lives on.
  n = --mRefCount;
  // The destructor clears gPluginFactory while the lock is still held. Afterwards only the local n
  // and the static mutex are touched, not the object.
  if (n == 0)
    delete this;
  return n;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info)
    return kInvalidArgument;
  std::memcpy(static_cast<void*>(info), &mFactoryInfo, sizeof(PFactoryInfo));
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses() { return static_cast<int32>(mClasses.size()); }

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  const ClassEntry* c = entryAt(index);
  if (!info || !c)
    return kInvalidArgument;
  std::memset(static_cast<void*>(info), 0, sizeof(PClassInfo));
  std::memcpy(info->cid, c->info8.cid, sizeof(TUID));
  info->cardinality = c->info8.cardinality;
  copyField(info->category, c->info8.category);
  copyField(info->name, c->info8.name);
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  const ClassEntry* c = entryAt(index);
  if (!info || !c)
    return kInvalidArgument;
  std::memcpy(static_cast<void*>(info), &c->info8, sizeof(PClassInfo2));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  const ClassEntry* c = entryAt(index);
  if (!info || !c)
    return kInvalidArgument;
  std::memcpy(static_cast<void*>(info), &c->info16, sizeof(PClassInfoW));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid)
    return kInvalidArgument;

  for (const ClassEntry& c : mClasses)
  {
    // Despite its string type, cid is the raw id of sizeof(TUID) bytes and may contain zeros, so
    // it is compared as memory.
    if (std::memcmp(c.info8.cid, cid, sizeof(TUID)) != 0)
      continue;
    FUnknown* instance = nullptr;
    try
    {
      instance = c.createFunc(c.context);
    }
    catch (...)
    {
      // An exception must not cross into the host: the request just fails.
      instance = nullptr;
    }
    if (!instance)
      return kNoInterface;
    const tresult result = instance->queryInterface(iid, obj);
    // When the interface was refused, this release gives up the reference from the create
    // function, so the unused object does not leak.
    instance->release(); // the host keeps the reference queryInterface added
    if (result != kResultOk || !*obj)
    {
      *obj = nullptr;
      return kNoInterface;
    }
    return kResultOk;
  }
  return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context)
{
  (void)context;
  return kResultOk;
}
} // namespace Steinberg
