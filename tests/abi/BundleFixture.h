#pragma once
// Tests through the built bundle, as a host sees it: the module is loaded
// from disk once per test binary (dlopen, ModuleEntry) and every instance is
// made by its factory.
//
//   TEST_F(BundleTest, Something)
//   {
//     auto inst = CreateInstance();          // initialized, with its handler
//     ASSERT_TRUE(inst) << error;
//     inst->controller()->getParameterCount();
//   }
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "HostKit.h"

namespace sonderlow_abi
{
using namespace sonderlow::host;
using Steinberg::IPluginFactory;
using Steinberg::Vst::IAudioProcessor;
using Steinberg::Vst::IComponent;
using Steinberg::Vst::IEditController;

// The one class of the bundle.
inline const Steinberg::TUID& ClassId()
{
  static const Steinberg::TUID id = {
    static_cast<char>(0xF2), static_cast<char>(0xAE), static_cast<char>(0xE7), 0x0D,
    0x00, static_cast<char>(0xDE), 0x4F, 0x4E, 0x4F, 0x72, 0x76, 0x6E, 0x52, 0x6F, 0x56, 0x4F};
  return id;
}

inline const char* BundlePath() { return SONDERLOW_BUNDLE_PATH; }

// The module, loaded on first use and left (ModuleExit, dlclose) at exit;
// null with the reason in error when it does not load. It stays in memory
// after dlclose: the drawing libraries it brings in keep allocations past
// their unloading, which the leak checker would count against the tests.
inline Module* LoadedBundle(std::string& error)
{
  static std::string sError;
  static std::unique_ptr<Module> sModule = Module::load(BundlePath(), sError, Module::Residency::kStayResident);
  error = sError;
  return sModule.get();
}

// Asks obj for interface I; null when it has none. The pointer holds its own
// reference.
template <class I>
Steinberg::IPtr<I> Query(Steinberg::FUnknown* obj)
{
  void* p = nullptr;
  if (!obj || obj->queryInterface(I::iid, &p) != Steinberg::kResultOk || !p)
    return Steinberg::IPtr<I>();
  return Steinberg::IPtr<I>(static_cast<I*>(p), false);
}

// Identity of a VST 3 object: its FUnknown pointer.
inline Steinberg::FUnknown* Identity(Steinberg::FUnknown* obj)
{
  auto u = Query<Steinberg::FUnknown>(obj);
  return u.get();
}

constexpr Steinberg::Vst::ParamID kBypassId = 0x62706173; // 'bpas'

// What the host sees of an instance's settings: every parameter, then "Bypass".
inline std::vector<double> HostValues(IEditController* controller)
{
  std::vector<double> v;
  for (Steinberg::Vst::ParamID id = 0; id < 19; ++id)
    v.push_back(controller->getParamNormalized(id));
  v.push_back(controller->getParamNormalized(kBypassId));
  return v;
}

// The component state an instance saves after one block with "Bypass" on;
// empty when a step fails.
inline std::vector<char> StateSavedWhileBypassed(Instance& inst)
{
  std::string error;
  double sample = 0.0;
  MemoryStream state;
  {
    BlockRunner runner(inst, Steinberg::Vst::kSample64, 1, 44100.0);
    if (!runner.start(error) || !runner.queue(kBypassId, 1.0) ||
        runner.process(&sample, &sample, 1) != Steinberg::kResultOk)
      return {};
  }
  if (inst.component()->getState(&state) != Steinberg::kResultOk)
    return {};
  return state.bytes();
}

class BundleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    module = LoadedBundle(error);
    ASSERT_NE(module, nullptr) << error;
    factory = module->factory();
    ASSERT_TRUE(factory) << "GetPluginFactory returns null";
  }

  // A new instance's component straight from the factory, not initialized.
  Steinberg::IPtr<IComponent> CreateComponent()
  {
    void* obj = nullptr;
    if (factory->createInstance(ClassId(), IComponent::iid, &obj) != Steinberg::kResultOk || !obj)
      return Steinberg::IPtr<IComponent>();
    return Steinberg::IPtr<IComponent>(static_cast<IComponent*>(obj), false);
  }

  // A new instance, initialized with hostApp, its controller connected to
  // handler; null with the reason in error. Destroy it before the test ends.
  std::unique_ptr<Instance> CreateInstance()
  {
    return Instance::create(factory.get(), ClassId(), &hostApp, &handler, error);
  }

  std::string error;
  Module* module = nullptr;
  HostApplication hostApp;
  ComponentHandler handler;
  Steinberg::IPtr<IPluginFactory> factory;
};
} // namespace sonderlow_abi
