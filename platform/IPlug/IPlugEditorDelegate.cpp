/*
 * Owns the parameter objects and carries values both ways: an edit in the UI is stored in its
 * parameter and then reported to the host, while opening the editor sends it the current values.
 */
#include "IPlugEditorDelegate.h"

namespace iplug
{
IEditorDelegate::IEditorDelegate(int nParams)
{
  mParams.reserve(static_cast<size_t>(nParams));
  for (int i = 0; i < nParams; ++i)
    mParams.emplace_back(new IParam);
}

IEditorDelegate::~IEditorDelegate() = default;

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  if (IParam* p = GetParam(paramIdx))
  {
    // Stored before the host is told, so a host that reads the parameter back during the call
    // finds the new value.
    p->SetNormalized(normalizedValue);
    InformHostOfParamChange(paramIdx, normalizedValue);
  }
}

bool IEditorDelegate::EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize)
{
  (void)needsPlatformResize;
  // A virtual call, so a derived class can also resize the host's view.
  return EditorResizeFromDelegate(viewWidth, viewHeight);
}

bool IEditorDelegate::EditorResizeFromDelegate(int viewWidth, int viewHeight)
{
  SetEditorSize(viewWidth, viewHeight);
  return true;
}

void IEditorDelegate::SendCurrentParamValuesFromDelegate()
{
  for (int i = 0; i < NParams(); ++i)
    SendParameterValueFromDelegate(i, mParams[i]->GetNormalized(), true);
}

void IEditorDelegate::OnUIOpen()
{
  SendCurrentParamValuesFromDelegate();
}
} // namespace iplug
