// A host's whole session with the bundle, ending in a real unload: load,
// create an instance, process, release everything, ModuleExit, dlclose. The
// module must then be gone from the process, and nothing of it may run
// afterwards (a surviving timer or thread would crash into unmapped code).
//
//   sonderlow_unload_check BUNDLE
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "HostKit.h"

using namespace sonderlow::host;

namespace
{
int Fail(const std::string& why)
{
  std::fprintf(stderr, "sonderlow_unload_check: %s\n", why.c_str());
  return 1;
}

bool Session(Module& module, std::string& error)
{
  auto factory = module.factory();
  Steinberg::PClassInfo info;
  if (findAudioEffectClass(factory.get(), info) < 0)
  {
    error = "no audio effect class";
    return false;
  }
  HostApplication host;
  ComponentHandler handler;
  {
    auto inst = Instance::create(factory.get(), info.cid, &host, &handler, error);
    if (!inst)
      return false;
    BlockRunner runner(*inst, Steinberg::Vst::kSample32, 256, 44100.0);
    if (!runner.start(error))
      return false;
    std::vector<double> in(256), out(256);
    for (int block = 0; block < 8; ++block)
    {
      for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.5 * std::sin(0.2 * static_cast<double>(block * 256 + static_cast<int>(i)));
      if (runner.process(in.data(), out.data(), 256) != Steinberg::kResultOk)
      {
        error = "process fails";
        return false;
      }
    }
  }
  if (host.refCount() != 1 || handler.refCount() != 1)
  {
    error = "the plug-in keeps references to host objects after its release";
    return false;
  }
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
    return Fail("usage: sonderlow_unload_check BUNDLE");
  std::string error;
  const std::string path = Module::modulePathOf(argv[1], error);
  if (path.empty())
    return Fail(error);
  {
    auto module = Module::load(argv[1], error);
    if (!module)
      return Fail(error);
    if (!Session(*module, error))
      return Fail(error);
  } // ModuleExit, dlclose

  if (void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD))
  {
    dlclose(still);
    return Fail("the module stays in memory after dlclose");
  }
  // Long enough for several ticks of a 20 ms timer that outlived the module.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::puts("unloaded");
  return 0;
}
