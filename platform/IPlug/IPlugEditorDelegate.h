#pragma once
// The link between the parameters and an editor: the editor reports its
// gestures through it, and it hands parameter values to the editor.
#include <memory>
#include <vector>

#include "IPlugParameter.h"
#include "IPlugStructs.h"

namespace Steinberg
{
namespace Linux
{
class IRunLoop;
}
} // namespace Steinberg

namespace iplug
{
class IEditorDelegate
{
public:
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // The parameter with this index, or null outside 0 to NParams() - 1.
  IParam* GetParam(int paramIdx) { return paramIdx >= 0 && paramIdx < NParams() ? mParams[paramIdx].get() : nullptr; }
  const IParam* GetParam(int paramIdx) const { return const_cast<IEditorDelegate*>(this)->GetParam(paramIdx); }
  int NParams() const { return static_cast<int>(mParams.size()); }

  // Editor to host: one gesture is Begin, any number of values, End.
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  // Sets the parameter from a normalised value and reports it to the host.
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  // Reports a value the editor has already set (performEdit in VST 3).
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) { (void)paramIdx; (void)normalizedValue; }
  // The editor window has a new size in view points; tells the plug-in and the host.
  virtual bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize);
  // Asks the host to resize the view when the size changed, then stores it.
  virtual bool EditorResizeFromDelegate(int viewWidth, int viewHeight);
  // Asks the host for the context menu of a parameter at a point in view points.
  virtual bool PopupHostContextMenuForParam(int paramIdx, int x, int y) { (void)paramIdx; (void)x; (void)y; return false; }
  // The host's run loop for the editor's timers and window events, while a view is attached.
  virtual Steinberg::Linux::IRunLoop* GetRunLoop() { return nullptr; }

  // Delegate to editor.
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) { (void)paramIdx; (void)value; (void)normalized; }
  // Hands every parameter's normalised value to the editor.
  void SendCurrentParamValuesFromDelegate();
  virtual void OnRestoreState() { SendCurrentParamValuesFromDelegate(); }

  // Editor lifecycle; the graphics layer's delegate fills these in.
  virtual void* OpenWindow(void* pParent) { (void)pParent; return nullptr; }
  virtual void CloseWindow() {}
  virtual void OnUIOpen();
  virtual void OnUIClose() {}

  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  void SetEditorSize(int width, int height) { mEditorWidth = width; mEditorHeight = height; }
  // Width, height (editor units) and draw scale of the last resize; never saved.
  const IByteChunk& GetEditorData() const { return mEditorData; }
  void SetEditorData(const IByteChunk& data) { mEditorData = data; }

protected:
  std::vector<std::unique_ptr<IParam>> mParams;
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  IByteChunk mEditorData;
};
} // namespace iplug
