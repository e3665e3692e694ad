#pragma once
// A small VST 3 host: loads a Linux bundle, creates an instance of its audio
// effect class and runs blocks of audio through it. Shared by the stand-in
// host program and the tests that go through the built bundle.
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace sonderlow::host
{
using Steinberg::FUnknown;
using Steinberg::IPtr;
using Steinberg::tresult;
using Steinberg::TUID;

// Reference counting for host objects that the host itself owns: the count is
// kept (a plug-in must give back what it takes) but never deletes the object.
class HostObject
{
public:
  Steinberg::uint32 refCount() const { return mRefs.load(); }

protected:
  Steinberg::uint32 countUp() { return ++mRefs; }
  Steinberg::uint32 countDown() { return --mRefs; }

private:
  std::atomic<Steinberg::uint32> mRefs{1};
};

// The host context handed to initialize: the host's name, and no objects.
class HostApplication : public Steinberg::Vst::IHostApplication, public HostObject
{
public:
  explicit HostApplication(std::string name = "Sonderlow Host") : mName(std::move(name)) {}

  tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return countUp(); }
  Steinberg::uint32 PLUGIN_API release() override { return countDown(); }

private:
  std::string mName;
};

// Records the edits a plug-in reports, in order.
class ComponentHandler : public Steinberg::Vst::IComponentHandler, public HostObject
{
public:
  enum class Kind { kBegin, kPerform, kEnd, kRestart };
  struct Event
  {
    Kind kind;
    Steinberg::Vst::ParamID id;
    double value; // normalised value of kPerform, flags of kRestart
  };

  std::vector<Event> events() const;
  void clear();

  tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
  tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return countUp(); }
  Steinberg::uint32 PLUGIN_API release() override { return countDown(); }

private:
  void add(const Event& e);
  mutable std::mutex mLock;
  std::vector<Event> mEvents;
};

// The points of one parameter within a block, ordered by sample offset.
class ParamValueQueue : public Steinberg::Vst::IParamValueQueue, public HostObject
{
public:
  explicit ParamValueQueue(Steinberg::Vst::ParamID id) : mId(id) {}

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
  tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                              Steinberg::Vst::ParamValue& value) override;
  tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                              Steinberg::int32& index) override;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return countUp(); }
  Steinberg::uint32 PLUGIN_API release() override { return countDown(); }

private:
  struct Point
  {
    Steinberg::int32 offset;
    Steinberg::Vst::ParamValue value;
  };
  Steinberg::Vst::ParamID mId;
  std::vector<Point> mPoints;
};

// The parameter changes of one block: a queue per parameter.
class ParameterChanges : public Steinberg::Vst::IParameterChanges, public HostObject
{
public:
  Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mQueues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                               Steinberg::int32& index) override;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return countUp(); }
  Steinberg::uint32 PLUGIN_API release() override { return countDown(); }

  // Adds one point; false when the queue refuses it.
  bool add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, double value);
  void clear() { mQueues.clear(); }

private:
  std::vector<std::unique_ptr<ParamValueQueue>> mQueues;
};

// The reference counting and interface of the host's byte streams.
class Stream : public Steinberg::IBStream, public HostObject
{
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return countUp(); }
  Steinberg::uint32 PLUGIN_API release() override { return countDown(); }
};

// A byte stream in memory. Seeks before the start are refused; reads stop at
// the end; a write past the end fills the gap with zeros.
class MemoryStream : public Stream
{
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<char> bytes) : mBytes(std::move(bytes)) {}

  const std::vector<char>& bytes() const { return mBytes; }
  void rewind() { mPos = 0; }

  tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
  tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
  tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
  tresult PLUGIN_API tell(Steinberg::int64* pos) override;

private:
  std::vector<char> mBytes;
  Steinberg::int64 mPos = 0;
};

// A byte stream on a plain file, opened by its path (never through a shell).
class FileStream : public Stream
{
public:
  enum class Mode { kRead, kWrite };
  // Check isOpen(); error() says why it is not.
  FileStream(const std::string& path, Mode mode);
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  bool isOpen() const { return mFile != nullptr; }
  const std::string& error() const { return mError; }
  // Flushes and closes; false when the data did not reach the file.
  bool close();

  tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
  tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
  tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
  tresult PLUGIN_API tell(Steinberg::int64* pos) override;

private:
  std::FILE* mFile = nullptr;
  std::string mError;
  bool mFailed = false;
};

// A loaded bundle: the module in Contents/x86_64-linux/NAME.so of NAME.vst3,
// entered with ModuleEntry; the destructor calls ModuleExit and dlclose.
class Module
{
public:
  enum class Residency
  {
    kUnload,       // dlclose unloads the module when nothing else holds it
    kStayResident, // dlclose leaves it (and the libraries it loaded) in memory
  };
  static std::unique_ptr<Module> load(const std::string& bundlePath, std::string& error,
                                      Residency residency = Residency::kUnload);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // One new reference to the module's factory (null when it has none).
  IPtr<Steinberg::IPluginFactory> factory() const;
  void* symbol(const char* name) const;
  void* handle() const { return mHandle; }
  const std::string& modulePath() const { return mPath; }

  // Path of the module file inside a bundle; empty (and error set) when the
  // bundle's name does not end in ".vst3".
  static std::string modulePathOf(const std::string& bundlePath, std::string& error);

private:
  Module() = default;
  void* mHandle = nullptr;
  std::string mPath;
  bool mEntered = false;
};

// Index of the first class of the "Audio Module Class" category, or -1.
Steinberg::int32 findAudioEffectClass(Steinberg::IPluginFactory* factory, Steinberg::PClassInfo& info);

// Id of the controller's bypass parameter (the one flagged kIsBypass); false
// when it has none.
bool findBypassParameter(Steinberg::Vst::IEditController* controller, Steinberg::Vst::ParamID& id);

// One instance: its component, the processor and controller of the same
// object (or a controller of its own class, when the component names one).
class Instance
{
public:
  // Creates the class, initializes it with the host context and connects the
  // component handler. Null with error set on failure.
  static std::unique_ptr<Instance> create(Steinberg::IPluginFactory* factory, const TUID cid,
                                          FUnknown* hostContext, Steinberg::Vst::IComponentHandler* handler,
                                          std::string& error);
  ~Instance(); // terminates and releases

  Steinberg::Vst::IComponent* component() const { return mComponent.get(); }
  Steinberg::Vst::IAudioProcessor* processor() const { return mProcessor.get(); }
  Steinberg::Vst::IEditController* controller() const { return mController.get(); }
  bool separateController() const { return mSeparateController; }

  // Restores a saved component state into the component and the controller.
  tresult loadState(Steinberg::IBStream& stream);

private:
  Instance() = default;
  IPtr<Steinberg::Vst::IComponent> mComponent;
  IPtr<Steinberg::Vst::IAudioProcessor> mProcessor;
  IPtr<Steinberg::Vst::IEditController> mController;
  bool mSeparateController = false;
};

// Runs one instance's audio: activates its main buses, sets up processing and
// passes blocks of mono audio through process in the chosen sample size.
class BlockRunner
{
public:
  BlockRunner(Instance& instance, Steinberg::int32 sampleSize, Steinberg::int32 maxBlock, double sampleRate);
  ~BlockRunner(); // stops when started

  // Bus activation, setupProcessing, setActive and setProcessing; false with
  // error set when the plug-in refuses the setup.
  bool start(std::string& error);
  void stop();

  // A parameter change (normalised) for the next process call, at offset 0.
  bool queue(Steinberg::Vst::ParamID id, double normalized);

  // Processes n samples (n <= maxBlock); out may alias nothing of in.
  tresult process(const double* in, double* out, Steinberg::int32 n);

  ParameterChanges& outputChanges() { return mOutChanges; }

private:
  Instance& mInstance;
  Steinberg::int32 mSampleSize;
  Steinberg::int32 mMaxBlock;
  double mSampleRate;
  bool mStarted = false;
  Steinberg::int32 mInChannels = 0;
  Steinberg::int32 mOutChannels = 0;
  Steinberg::int32 mInBuses = 0;
  Steinberg::int32 mOutBuses = 0;
  std::vector<float> mBuf32;
  std::vector<double> mBuf64;
  std::vector<void*> mInPtrs, mOutPtrs;
  ParameterChanges mInChanges, mOutChanges;
  Steinberg::Vst::ProcessContext mContext{};
};
} // namespace sonderlow::host
