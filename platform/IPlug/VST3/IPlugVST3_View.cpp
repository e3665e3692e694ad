#include "IPlugVST3_View.h"

#include <cstring>

#include "../IPlugBoundary.h"
#include "IPlugVST3.h"

using namespace Steinberg;

namespace Steinberg
{
DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
DEF_CLASS_IID(IPlugViewContentScaleSupport)
} // namespace Steinberg

namespace iplug
{
IPlugVST3View::IPlugVST3View(IPlugVST3& plug) : mPlug(plug)
{
  mPlug.addRef();
}

IPlugVST3View::~IPlugVST3View()
{
  // A host that releases an attached view without removing it first.
  if (mAttached)
    removed();
  mPlug.OnViewDestroyed(this);
  // Last: this may destroy the plug-in.
  mPlug.release();
}

tresult PLUGIN_API IPlugVST3View::isPlatformTypeSupported(FIDString type)
{
  if (mPlug.HasUI() && type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0)
    return kResultTrue;
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3View::attached(void* parent, FIDString type)
{
  // An editor that cannot be built, for want of memory say, is closed again.
  return CallGuarded(kResultFalse, [&] { return Attach(parent, type); }, [&] { UndoAttach(); });
}

tresult IPlugVST3View::Attach(void* parent, FIDString type)
{
  if (isPlatformTypeSupported(type) != kResultTrue)
    return kResultFalse;

  // One editor per instance: a second attach, of this view or another one,
  // first closes the editor that is open.
  if (mAttached)
    removed();
  if (IPlugVST3View* other = mPlug.GetAttachedView())
    other->removed();

  mRunLoop = nullptr;
  if (plugFrame)
  {
    Linux::IRunLoop* runLoop = nullptr;
    if (plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) == kResultOk && runLoop)
      mRunLoop = owned(runLoop);
  }

  // The run loop is there for the editor from its first moment on.
  systemWindow = parent;
  mAttached = true;
  mPlug.OnViewAttached(this);

  if (!mPlug.OpenWindow(parent))
  {
    // No editor came up: undo what is half made and say so.
    UndoAttach();
    return kResultFalse;
  }
  attachedToParent();
  mPlug.OnUIOpen();
  return kResultOk;
}

void IPlugVST3View::UndoAttach() noexcept
{
  mPlug.CloseWindow();
  mAttached = false;
  systemWindow = nullptr;
  mPlug.OnViewRemoved(this);
  mRunLoop = nullptr;
}

tresult PLUGIN_API IPlugVST3View::removed()
{
  return CallGuarded(kResultFalse, [&] { return Remove(); });
}

tresult IPlugVST3View::Remove()
{
  if (mAttached)
  {
    mAttached = false;
    if (mPlug.HasUI())
      mPlug.CloseWindow();
  }
  CPluginView::removed();
  mPlug.OnViewRemoved(this);
  mRunLoop = nullptr;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::getSize(ViewRect* size)
{
  if (!mPlug.HasUI())
    return kResultFalse;
  if (!size)
    return kInvalidArgument;
  *size = ViewRect(0, 0, mPlug.GetEditorWidth(), mPlug.GetEditorHeight());
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::onSize(ViewRect* newSize)
{
  if (newSize)
    rect = *newSize;
  return kResultOk;
}

void IPlugVST3View::ResizeHostView(int width, int height)
{
  if (!plugFrame)
    return;
  ViewRect r(0, 0, width, height);
  plugFrame->resizeView(this, &r);
}
} // namespace iplug
