/*
 * Implements the host side of a VST 3 session: loading a module, creating its component and
 * controller, and pushing audio through them block by block. Module yields a factory,
 * Instance::create uses it to build the plug-in, and BlockRunner drives an Instance through start,
 * queue, process and stop. The other classes are the interfaces a plug-in calls back into: the
 * application, the edit handler, parameter changes and streams. A Module has to outlive its
 * factory and the objects created from it, and an Instance has to outlive the BlockRunner that
 * refers to it.
 */
#include "HostKit.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "pluginterfaces/base/funknown.h"

namespace sonderlow::host
{
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Answers FUnknown and the one interface I for host objects.
template <class I>
tresult answer(I* self, const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (!iid)
    return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, I::iid))
  {
    // Success gives the caller a reference of its own, so it is counted here before the pointer
    // leaves.
    self->addRef();
    *obj = self;
    return kResultOk;
  }
  return kNoInterface;
}
} // namespace

// ---------------------------------------------------------------------------

tresult PLUGIN_API HostApplication::getName(String128 name)
{
  if (!name)
    return kInvalidArgument;
  // ASCII name into UTF-16, cut to the 128 units of the field.
  size_t i = 0;
  // Stops at 127 so that the terminator fits. The cast through unsigned char keeps a byte such as
  // 0xE9 at 0x00E9; a negative char would become 0xFFE9.
  for (; i < mName.size() && i < 127; ++i)
    name[i] = static_cast<char16>(static_cast<unsigned char>(mName[i]));
  name[i] = 0;
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID cid, TUID iid, void** obj)
{
  (void)cid;
  (void)iid;
  if (obj)
    *obj = nullptr;
  return kResultFalse; // no messages or attribute lists from this host
}

tresult PLUGIN_API HostApplication::queryInterface(const TUID iid, void** obj)
{
  return answer<IHostApplication>(this, iid, obj);
}

// ---------------------------------------------------------------------------

std::vector<ComponentHandler::Event> ComponentHandler::events() const
{
  // Returns a copy made under the lock, so the caller can walk it while other threads go on adding
  // edits.
  std::lock_guard<std::mutex> lock(mLock);
  return mEvents;
}

void ComponentHandler::clear()
{
  std::lock_guard<std::mutex> lock(mLock);
  mEvents.clear();
}

void ComponentHandler::add(const Event& e)
{
  std::lock_guard<std::mutex> lock(mLock);
  mEvents.push_back(e);
}

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id)
{
  add({Kind::kBegin, id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
  add({Kind::kPerform, id, valueNormalized});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id)
{
  add({Kind::kEnd, id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  add({Kind::kRestart, 0, static_cast<double>(flags)});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj)
{
  return answer<IComponentHandler>(this, iid, obj);
}

// ---------------------------------------------------------------------------

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
  if (index < 0 || static_cast<size_t>(index) >= mPoints.size())
    return kResultFalse;
  sampleOffset = mPoints[static_cast<size_t>(index)].offset;
  value = mPoints[static_cast<size_t>(index)].value;
  return kResultOk;
}

// Keeps the points sorted by offset through a binary search, whatever order they arrive in. With
// points at 0 and 64, adding 32 inserts at index 1, while adding 64 only replaces the value there.
// A negative offset is refused and index is left alone.
tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
  if (sampleOffset < 0)
    return kInvalidArgument;
  auto it = std::lower_bound(mPoints.begin(), mPoints.end(), sampleOffset,
                             [](const Point& p, int32 offset) { return p.offset < offset; });
  if (it != mPoints.end() && it->offset == sampleOffset)
    it->value = value; // one point per offset: the later one wins
  else
    it = mPoints.insert(it, Point{sampleOffset, value});
  index = static_cast<int32>(it - mPoints.begin());
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj)
{
  return answer<IParamValueQueue>(this, iid, obj);
}

// ---------------------------------------------------------------------------

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  if (index < 0 || static_cast<size_t>(index) >= mQueues.size())
    return nullptr;
  return mQueues[static_cast<size_t>(index)].get();
}

// Gives one queue per parameter: an existing one is returned, otherwise an empty one is appended.
// The queues are held by unique_ptr, so pointers handed out earlier stay valid when mQueues grows.
IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
  for (size_t i = 0; i < mQueues.size(); ++i)
  {
    if (mQueues[i]->getParameterId() == id)
    {
      index = static_cast<int32>(i);
      return mQueues[i].get();
    }
  }
  mQueues.push_back(std::make_unique<ParamValueQueue>(id));
  index = static_cast<int32>(mQueues.size() - 1);
  return mQueues.back().get();
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
  return answer<IParameterChanges>(this, iid, obj);
}

bool ParameterChanges::add(ParamID id, int32 sampleOffset, double value)
{
  int32 index = 0;
  IParamValueQueue* q = addParameterData(id, index);
  return q && q->addPoint(sampleOffset, value, index) == kResultOk;
}

// ---------------------------------------------------------------------------

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  if (numBytesRead)
    *numBytesRead = 0;
  if (numBytes < 0 || (numBytes > 0 && !buffer))
    return kInvalidArgument;
  const int64 size = static_cast<int64>(mBytes.size());
  // A seek may have put mPos past the end, which makes size - mPos negative; the max turns that
  // into 0 bytes. With 10 bytes and mPos at 8, asking for 4 gives 2, still with kResultOk.
  const int64 n = std::max<int64>(0, std::min<int64>(numBytes, size - mPos));
  if (n > 0)
    std::memcpy(buffer, mBytes.data() + mPos, static_cast<size_t>(n));
  mPos += n;
  if (numBytesRead)
    *numBytesRead = static_cast<int32>(n);
  return kResultOk;
}

// Overwrites from mPos on and grows the buffer when needed. With 4 bytes stored and mPos at 6,
// writing 3 gives a size of 9, with bytes 4 and 5 zero. On failure the position and the stored
// bytes stay as they were.
tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (numBytesWritten)
    *numBytesWritten = 0;
  if (numBytes < 0 || (numBytes > 0 && !buffer))
    return kInvalidArgument;
  const int64 end = mPos + numBytes;
  if (end > static_cast<int64>(std::numeric_limits<int32>::max()))
    return kOutOfMemory; // keeps every position an int32 for read's count
  try
  {
    if (end > static_cast<int64>(mBytes.size()))
      mBytes.resize(static_cast<size_t>(end), 0);
  }
  catch (const std::bad_alloc&)
  {
    return kOutOfMemory;
  }
  if (numBytes > 0)
    std::memcpy(mBytes.data() + mPos, buffer, static_cast<size_t>(numBytes));
  mPos = end;
  if (numBytesWritten)
    *numBytesWritten = numBytes;
  return kResultOk;
}

// Positions from 0 to the int32 maximum are accepted, even past the end; only a write there makes
// the buffer grow. From the end of 100 bytes, -20 gives 80, while -101 is refused and mPos stays
// as it was.
tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
  int64 base = 0;
  switch (mode)
  {
  case kIBSeekSet: base = 0; break;
  case kIBSeekCur: base = mPos; break;
  case kIBSeekEnd: base = static_cast<int64>(mBytes.size()); break;
  default: return kInvalidArgument;
  }
  // Both operands lie within int32 positions or the caller's int64, so the
  // sum is formed only when it cannot overflow.
  if ((pos > 0 && base > std::numeric_limits<int64>::max() - pos) || base + pos < 0 ||
      base + pos > static_cast<int64>(std::numeric_limits<int32>::max()))
    return kInvalidArgument;
  mPos = base + pos;
  if (result)
    *result = mPos;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
  if (!pos)
    return kInvalidArgument;
  *pos = mPos;
  return kResultOk;
}

// ---------------------------------------------------------------------------

FileStream::FileStream(const std::string& path, Mode mode)
{
  mFile = std::fopen(path.c_str(), mode == Mode::kRead ? "rb" : "wb");
  if (!mFile)
    mError = path + ": " + std::strerror(errno);
}

// The result of close is lost here, so a writer that needs to know whether its data was stored
// calls close itself first.
FileStream::~FileStream() { close(); }

// Flushing can bring out errors that write could not see, because stdio buffers the data. The file
// is closed even when the flush fails, and mFailed keeps the outcome, so a second call gives the
// same answer.
bool FileStream::close()
{
  if (!mFile)
    return !mFailed;
  const bool ok = std::fflush(mFile) == 0 && !std::ferror(mFile);
  const bool closed = std::fclose(mFile) == 0;
  mFile = nullptr;
  if (!ok || !closed)
    mFailed = true;
  return !mFailed;
}

tresult PLUGIN_API FileStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  if (numBytesRead)
    *numBytesRead = 0;
  if (!mFile)
    return kResultFalse;
  if (numBytes < 0 || (numBytes > 0 && !buffer))
    return kInvalidArgument;
  const size_t n = numBytes > 0 ? std::fread(buffer, 1, static_cast<size_t>(numBytes), mFile) : 0;
  if (numBytesRead)
    *numBytesRead = static_cast<int32>(n);
  // A short count at the end of the file is not an error. The error mark of stdio stays set, so
  // after a real error later reads fail too.
  if (std::ferror(mFile))
  {
    mFailed = true;
    return kResultFalse;
  }
  return kResultOk;
}

tresult PLUGIN_API FileStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (numBytesWritten)
    *numBytesWritten = 0;
  if (!mFile)
    return kResultFalse;
  if (numBytes < 0 || (numBytes > 0 && !buffer))
    return kInvalidArgument;
  const size_t n = numBytes > 0 ? std::fwrite(buffer, 1, static_cast<size_t>(numBytes), mFile) : 0;
  if (numBytesWritten)
    *numBytesWritten = static_cast<int32>(n);
  // A short write is a failure, unlike a short read, and mFailed makes close report it later.
  if (n != static_cast<size_t>(numBytes))
  {
    mFailed = true;
    return kResultFalse;
  }
  return kResultOk;
}

tresult PLUGIN_API FileStream::seek(int64 pos, int32 mode, int64* result)
{
  if (!mFile)
    return kResultFalse;
  int whence = SEEK_SET;
  switch (mode)
  {
  case kIBSeekSet: whence = SEEK_SET; break;
  case kIBSeekCur: whence = SEEK_CUR; break;
  case kIBSeekEnd: whence = SEEK_END; break;
  default: return kInvalidArgument;
  }
  // fseeko refuses a position before the start and leaves the old one.
  if (fseeko(mFile, static_cast<off_t>(pos), whence) != 0)
    return kInvalidArgument;
  if (result)
    *result = static_cast<int64>(ftello(mFile));
  return kResultOk;
}

tresult PLUGIN_API FileStream::tell(int64* pos)
{
  if (!pos)
    return kInvalidArgument;
  if (!mFile)
    return kResultFalse;
  const off_t p = ftello(mFile);
  if (p < 0)
    return kResultFalse;
  *pos = static_cast<int64>(p);
  return kResultOk;
}

tresult PLUGIN_API Stream::queryInterface(const TUID iid, void** obj)
{
  return answer<IBStream>(this, iid, obj);
}

// ---------------------------------------------------------------------------

std::string Module::modulePathOf(const std::string& bundlePath, std::string& error)
{
  // Turns /x/Foo.vst3/ into /x/Foo.vst3/Contents/x86_64-linux/Foo.so. Trailing slashes go first,
  // so that the last path component is the bundle's name.
  std::string bundle = bundlePath;
  while (bundle.size() > 1 && bundle.back() == '/')
    bundle.pop_back();
  const size_t slash = bundle.find_last_of('/');
  const std::string dirName = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  const std::string suffix = ".vst3";
  if (dirName.size() <= suffix.size() || dirName.compare(dirName.size() - suffix.size(), suffix.size(), suffix) != 0)
  {
    error = bundlePath + ": not a VST 3 bundle (its name must end in .vst3)";
    return std::string();
  }
  const std::string name = dirName.substr(0, dirName.size() - suffix.size());
  // Always a path with a slash, so that dlopen never searches the library path.
  std::string dir = bundle;
  if (slash == std::string::npos)
    dir = "./" + bundle;
  return dir + "/Contents/x86_64-linux/" + name + ".so";
}

// A check that fails after dlopen returns through the destructor of m, which closes the handle.
// ModuleExit is called only if mEntered was set, so it pairs with a successful ModuleEntry.
std::unique_ptr<Module> Module::load(const std::string& bundlePath, std::string& error, Residency residency)
{
  const std::string path = modulePathOf(bundlePath, error);
  if (path.empty())
    return nullptr;

  std::unique_ptr<Module> m(new Module());
  m->mPath = path;
  dlerror();
  // RTLD_NOW makes unresolved symbols fail here rather than in a later call. With RTLD_NODELETE
  // the dlclose in the destructor leaves the code mapped.
  m->mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (residency == Residency::kStayResident ? RTLD_NODELETE : 0));
  if (!m->mHandle)
  {
    const char* why = dlerror();
    error = std::string("cannot load ") + path + ": " + (why ? why : "unknown error");
    return nullptr;
  }

  using EntryFunc = bool (*)(void*);
  auto entry = reinterpret_cast<EntryFunc>(m->symbol("ModuleEntry"));
  if (!entry)
  {
    error = path + ": no ModuleEntry, not a Linux VST 3 module";
    return nullptr;
  }
  // Checked before ModuleEntry runs, so a module that cannot give a factory is not initialized at
  // all.
  if (!m->symbol("GetPluginFactory"))
  {
    error = path + ": no GetPluginFactory, not a VST 3 module";
    return nullptr;
  }
  if (!entry(m->mHandle))
  {
    error = path + ": ModuleEntry failed";
    return nullptr;
  }
  m->mEntered = true;
  return m;
}

// ModuleExit lives in the library, so it has to run before dlclose.
Module::~Module()
{
  if (mEntered)
  {
    using ExitFunc = bool (*)();
    if (auto exitFunc = reinterpret_cast<ExitFunc>(symbol("ModuleExit")))
      exitFunc();
  }
  if (mHandle)
    dlclose(mHandle);
}

void* Module::symbol(const char* name) const { return mHandle ? dlsym(mHandle, name) : nullptr; }

IPtr<IPluginFactory> Module::factory() const
{
  auto get = reinterpret_cast<GetFactoryProc>(symbol("GetPluginFactory"));
  // The call hands over one reference, which the IPtr takes without adding.
  return get ? IPtr<IPluginFactory>(get(), false) : IPtr<IPluginFactory>();
}

// Picks the first class of the audio effect category, passing over those whose info cannot be
// read. Returns its index, or -1 with info unchanged.
int32 findAudioEffectClass(IPluginFactory* factory, PClassInfo& info)
{
  if (!factory)
    return -1;
  const int32 n = factory->countClasses();
  for (int32 i = 0; i < n; ++i)
  {
    PClassInfo ci;
    if (factory->getClassInfo(i, &ci) != kResultOk)
      continue;
    if (std::strncmp(ci.category, kVstAudioEffectClass, PClassInfo::kCategorySize) == 0)
    {
      info = ci;
      return i;
    }
  }
  return -1;
}

// A null controller counts as having no parameters. id is written only when a bypass parameter is
// found.
bool findBypassParameter(IEditController* controller, ParamID& id)
{
  const int32 n = controller ? controller->getParameterCount() : 0;
  for (int32 i = 0; i < n; ++i)
  {
    ParameterInfo info{};
    if (controller->getParameterInfo(i, info) == kResultOk && (info.flags & ParameterInfo::kIsBypass))
    {
      id = info.id;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------

namespace
{
// queryInterface has already added the reference it returns, so the IPtr takes it over without
// adding another. A refusal gives an empty IPtr.
template <class I>
IPtr<I> queryFrom(FUnknown* from)
{
  if (!from)
    return IPtr<I>();
  void* obj = nullptr;
  if (from->queryInterface(I::iid, &obj) != kResultOk || !obj)
    return IPtr<I>();
  return IPtr<I>(static_cast<I*>(obj), false);
}

bool isZero(const TUID id)
{
  for (int i = 0; i < 16; ++i)
    if (id[i] != 0)
      return false;
  return true;
}
} // namespace

// Creates and initializes the component, queries its processor and then finds the controller. Once
// the component is initialized, a failing return goes through ~Instance, which terminates it. A
// handler passed in has to outlive the instance, because it stays set on the controller until the
// destructor detaches it.
std::unique_ptr<Instance> Instance::create(IPluginFactory* factory, const TUID cid, FUnknown* hostContext,
                                           IComponentHandler* handler, std::string& error)
{
  if (!factory)
  {
    error = "no factory";
    return nullptr;
  }
  std::unique_ptr<Instance> inst(new Instance());
  void* obj = nullptr;
  const tresult r = factory->createInstance(cid, IComponent::iid, &obj);
  if (r != kResultOk || !obj)
  {
    error = "the factory creates no component (result " + std::to_string(r) + ")";
    return nullptr;
  }
  inst->mComponent = IPtr<IComponent>(static_cast<IComponent*>(obj), false);
  if (inst->mComponent->initialize(hostContext) != kResultOk)
  {
    error = "the component refuses initialize";
    inst->mComponent = nullptr; // not initialized: released without terminate
    return nullptr;
  }
  inst->mProcessor = queryFrom<IAudioProcessor>(inst->mComponent.get());
  if (!inst->mProcessor)
  {
    error = "the component has no audio processor interface";
    return nullptr;
  }

  // A single-component effect is its own controller; otherwise the component
  // names its controller's class.
  inst->mController = queryFrom<IEditController>(inst->mComponent.get());
  if (!inst->mController)
  {
    TUID controllerId = {};
    if (inst->mComponent->getControllerClassId(controllerId) == kResultOk && !isZero(controllerId))
    {
      void* c = nullptr;
      if (factory->createInstance(controllerId, IEditController::iid, &c) == kResultOk && c)
      {
        IPtr<IEditController> controller(static_cast<IEditController*>(c), false);
        if (controller->initialize(hostContext) == kResultOk)
        {
          // Only an initialized controller is kept; one that refuses is released at the end of
          // this block without terminate. The flag tells the destructor that this object needs a
          // terminate of its own.
          inst->mController = controller;
          inst->mSeparateController = true;
        }
      }
    }
  }
  if (!inst->mController)
  {
    error = "the component has no edit controller";
    return nullptr;
  }
  if (handler)
    inst->mController->setComponentHandler(handler);
  return inst;
}

// The handler is detached first, so that teardown does not report edits to it. A controller that
// is the component itself is not terminated here, because the call on mComponent below already
// does it. The other references are dropped before the component is terminated.
Instance::~Instance()
{
  if (mController)
  {
    mController->setComponentHandler(nullptr);
    if (mSeparateController)
      mController->terminate();
  }
  mController = nullptr;
  mProcessor = nullptr;
  if (mComponent)
    mComponent->terminate();
  mComponent = nullptr;
}

// Component and controller read the same bytes, so the stream goes back to where it stood, which
// need not be 0. If the component refuses the state, the controller is not given it.
tresult Instance::loadState(IBStream& stream)
{
  int64 start = 0;
  stream.tell(&start);
  const tresult r = mComponent->setState(&stream);
  if (r != kResultOk)
    return r;
  stream.seek(start, IBStream::kIBSeekSet, nullptr);
  return mController->setComponentState(&stream);
}

// ---------------------------------------------------------------------------

BlockRunner::BlockRunner(Instance& instance, int32 sampleSize, int32 maxBlock, double sampleRate)
  : mInstance(instance), mSampleSize(sampleSize), mMaxBlock(maxBlock), mSampleRate(sampleRate)
{
}

BlockRunner::~BlockRunner() { stop(); }

// Follows the VST 3 call order: buses, setupProcessing, setActive, setProcessing. mStarted is set
// only after activation succeeds, so when a first start fails, stop does nothing and process
// refuses. Changes queued before start are kept for the first block.
bool BlockRunner::start(std::string& error)
{
  IComponent* comp = mInstance.component();
  IAudioProcessor* proc = mInstance.processor();
  if (mMaxBlock <= 0)
  {
    error = "the block size must be at least 1";
    return false;
  }
  if (proc->canProcessSampleSize(mSampleSize) != kResultOk)
  {
    error = std::string("the plug-in cannot process ") + (mSampleSize == kSample64 ? "64" : "32") + "-bit samples";
    return false;
  }

  // The main bus of each direction carries the signal.
  mInBuses = std::min(comp->getBusCount(kAudio, kInput), 1);
  mOutBuses = std::min(comp->getBusCount(kAudio, kOutput), 1);
  mInChannels = mOutChannels = 0;
  BusInfo info{};
  if (mInBuses > 0 && comp->getBusInfo(kAudio, kInput, 0, info) == kResultOk)
    mInChannels = std::max(info.channelCount, 0);
  if (mOutBuses > 0 && comp->getBusInfo(kAudio, kOutput, 0, info) == kResultOk)
    mOutChannels = std::max(info.channelCount, 0);
  if (mOutBuses == 0 || mOutChannels == 0)
  {
    error = "the plug-in has no audio output";
    return false;
  }
  if (mInBuses > 0)
    comp->activateBus(kAudio, kInput, 0, true);
  comp->activateBus(kAudio, kOutput, 0, true);

  const size_t frames = static_cast<size_t>(mMaxBlock);
  const size_t channels = static_cast<size_t>(mInChannels + mOutChannels);
  if (mSampleSize == kSample64)
    mBuf64.assign(channels * frames, 0.0);
  else
    mBuf32.assign(channels * frames, 0.0f);
  mInPtrs.clear();
  mOutPtrs.clear();
  // One buffer holds the channels one after another, inputs first. With 1 input, 2 outputs and
  // blocks of 512, the pointers lie at samples 0, 512 and 1024, and the first goes to mInPtrs.
  // Resizing the buffer later would leave them dangling.
  for (size_t c = 0; c < channels; ++c)
  {
    void* p = mSampleSize == kSample64 ? static_cast<void*>(mBuf64.data() + c * frames)
                                       : static_cast<void*>(mBuf32.data() + c * frames);
    (c < static_cast<size_t>(mInChannels) ? mInPtrs : mOutPtrs).push_back(p);
  }

  ProcessSetup setup{kOffline, mSampleSize, mMaxBlock, mSampleRate};
  if (proc->setupProcessing(setup) != kResultOk)
  {
    error = "the plug-in refuses the processing setup";
    return false;
  }
  if (comp->setActive(true) != kResultOk)
  {
    error = "the plug-in refuses to activate";
    return false;
  }
  proc->setProcessing(true); // "not implemented" is a valid answer
  mStarted = true;

  // Sets the clock back to sample 0; process moves it on by the length of each block.
  mContext = ProcessContext();
  mContext.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
  mContext.sampleRate = mSampleRate;
  mContext.tempo = 120.0;
  mContext.timeSigNumerator = 4;
  mContext.timeSigDenominator = 4;
  return true;
}

// Undoes the last two steps of start in reverse order. A second call does nothing, so the
// destructor can follow an explicit stop.
void BlockRunner::stop()
{
  if (!mStarted)
    return;
  mInstance.processor()->setProcessing(false);
  mInstance.component()->setActive(false);
  mStarted = false;
}

// Offset 0 places the change at the first sample of the next block. Queuing the same id twice
// before that block keeps only the later value, since a queue holds one point per offset.
bool BlockRunner::queue(ParamID id, double normalized) { return mInChanges.add(id, 0, normalized); }

// Runs one block of n samples, from 0 to mMaxBlock. in feeds the first input channel and the
// others get silence; without an input channel in is not read. out gets the first output channel
// whatever the plug-in answers, so the caller has to look at the return value.
tresult BlockRunner::process(const double* in, double* out, int32 n)
{
  if (!mStarted || n < 0 || n > mMaxBlock)
    return kInvalidArgument;
  const size_t frames = static_cast<size_t>(n);
  for (size_t c = 0; c < mInPtrs.size(); ++c)
  {
    if (mSampleSize == kSample64)
    {
      auto* p = static_cast<double*>(mInPtrs[c]);
      for (size_t i = 0; i < frames; ++i)
        p[i] = c == 0 ? in[i] : 0.0;
    }
    else
    {
      auto* p = static_cast<float*>(mInPtrs[c]);
      for (size_t i = 0; i < frames; ++i)
        p[i] = c == 0 ? static_cast<float>(in[i]) : 0.0f;
    }
  }

  AudioBusBuffers inBus, outBus;
  inBus.numChannels = mInChannels;
  outBus.numChannels = mOutChannels;
  if (mSampleSize == kSample64)
  {
    inBus.channelBuffers64 = reinterpret_cast<Sample64**>(mInPtrs.data());
    outBus.channelBuffers64 = reinterpret_cast<Sample64**>(mOutPtrs.data());
  }
  else
  {
    inBus.channelBuffers32 = reinterpret_cast<Sample32**>(mInPtrs.data());
    outBus.channelBuffers32 = reinterpret_cast<Sample32**>(mOutPtrs.data());
  }

  ProcessData data;
  data.processMode = kOffline;
  data.symbolicSampleSize = mSampleSize;
  data.numSamples = n;
  data.numInputs = mInBuses;
  data.numOutputs = mOutBuses;
  data.inputs = mInBuses > 0 ? &inBus : nullptr;
  data.outputs = &outBus;
  data.inputParameterChanges = &mInChanges;
  mOutChanges.clear();
  data.outputParameterChanges = &mOutChanges;
  data.processContext = &mContext;

  const tresult r = mInstance.processor()->process(data);
  // The changes count as delivered even if process failed; left in place, they would be applied
  // again in the next block.
  mInChanges.clear();
  mContext.projectTimeSamples += n;
  mContext.continousTimeSamples += n;

  if (mSampleSize == kSample64)
  {
    const auto* p = static_cast<const double*>(mOutPtrs[0]);
    std::copy(p, p + frames, out);
  }
  else
  {
    const auto* p = static_cast<const float*>(mOutPtrs[0]);
    for (size_t i = 0; i < frames; ++i)
      out[i] = static_cast<double>(p[i]);
  }
  return r;
}
} // namespace sonderlow::host
