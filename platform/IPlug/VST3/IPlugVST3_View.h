#pragma once
// The editor view the host embeds: "editor", platform type X11EmbedWindowID.
// It holds a reference on its plug-in from creation to destruction.
#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"

namespace iplug
{
class IPlugVST3;

class IPlugVST3View : public Steinberg::CPluginView, public Steinberg::IPlugViewContentScaleSupport
{
public:
  explicit IPlugVST3View(IPlugVST3& plug);
  ~IPlugVST3View() override;

  IPlugVST3View(const IPlugVST3View&) = delete;
  IPlugVST3View& operator=(const IPlugVST3View&) = delete;

  // IPlugView
  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) SMTG_OVERRIDE;
  // Opens the editor in the parent window. Answers kResultFalse when the
  // type is not ours, there is no editor, or no editor window could be made.
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API removed() SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API canResize() SMTG_OVERRIDE { return Steinberg::kResultFalse; }
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) SMTG_OVERRIDE
  {
    (void)rect;
    return Steinberg::kResultFalse;
  }

  // IPlugViewContentScaleSupport: the editor scales by its own corner handle.
  Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) SMTG_OVERRIDE
  {
    (void)factor;
    return Steinberg::kResultOk;
  }

  // The host's run loop, from the frame, while the view is attached.
  Steinberg::Linux::IRunLoop* GetRunLoop() const { return mRunLoop; }
  // Asks the host to give the view this size; without a frame nothing happens.
  void ResizeHostView(int width, int height);

  OBJ_METHODS(IPlugVST3View, CPluginView)
  DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::IPlugViewContentScaleSupport)
  END_DEFINE_INTERFACES(CPluginView)
  REFCOUNT_METHODS(CPluginView)

private:
  // attached and removed, which the host reaches through the guard.
  Steinberg::tresult Attach(void* parent, Steinberg::FIDString type);
  void UndoAttach() noexcept;
  Steinberg::tresult Remove();

  IPlugVST3& mPlug;
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mRunLoop;
  // Between an attached that opened the editor and the next removed. Not
  // the parent pointer: an X window id may be anything, 0 included.
  bool mAttached = false;
};
} // namespace iplug
