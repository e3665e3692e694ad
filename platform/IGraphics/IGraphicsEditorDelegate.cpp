/*
 * Creates the graphics context on demand, passes parameter values to it and takes it down again.
 * OpenWindow builds it through the stored hook and marks it as owned, and CloseWindow deletes it
 * only under that mark. The editor size travels through mEditorData: EditorResize writes it, and
 * OnUIOpen has UpdateData read it back.
 */
#include "IGraphicsEditorDelegate.h"

#include <cstdint>

#include "IGraphics.h"

namespace iplug
{
IGEditorDelegate::~IGEditorDelegate()
{
  // Only the context is left to free: no delegate call may run from here.
  if (mIGraphicsOwned)
    delete mGraphics;
  mGraphics = nullptr;
}

void* IGEditorDelegate::OpenWindow(void* pParent)
{
  if (!mGraphics)
  {
    mIGraphicsOwned = true;
    mGraphics = CreateGraphics();
  }
  if (!mGraphics)
  {
    mIGraphicsOwned = false;
    return nullptr;
  }
  return mGraphics->OpenWindow(pParent);
}

void IGEditorDelegate::CloseWindow()
{
  // OnUIClose or the context's own closing may call back into here; without the flag, a nested
  // call could delete the context while the outer one still uses it.
  if (mClosing)
    return;
  mClosing = true;
  OnUIClose();
  if (mGraphics)
  {
    mGraphics->CloseWindow();
    if (mIGraphicsOwned)
    {
      delete mGraphics;
      mGraphics = nullptr;
    }
  }
  mIGraphicsOwned = false;
  mClosing = false;
}

void IGEditorDelegate::OnUIOpen()
{
  IEditorDelegate::OnUIOpen();
  if (mGraphics)
  {
    // With empty or short data UpdateData skips the resize, so the context keeps its present size.
    UpdateData(GetEditorData(), 0);
    mGraphics->OnEditorOpened();
  }
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  const IParam* param = GetParam(paramIdx);
  if (!mGraphics || !param)
    return;
  mGraphics->SetControlValueFromDelegate(paramIdx, normalized ? value : param->ToNormalized(value));
}

bool IGEditorDelegate::EditorResize()
{
  if (!mGraphics)
    return false;
  const int32_t w = mGraphics->Width();
  const int32_t h = mGraphics->Height();
  const float scale = mGraphics->GetDrawScale();
  // The order and types, two int32_t and then a float, must match the reads in UpdateData.
  mEditorData.Clear();
  mEditorData.Put(&w);
  mEditorData.Put(&h);
  mEditorData.Put(&scale);
  EditorResizeFromUI(mGraphics->WindowWidth(), mGraphics->WindowHeight(), true);
  return true;
}

int IGEditorDelegate::UpdateData(const IByteChunk& data, int startPos)
{
  int32_t w = 0, h = 0;
  float scale = 0.f;
  int pos = data.Get(&w, startPos);
  if (pos >= 0)
    pos = data.Get(&h, pos);
  if (pos >= 0)
    pos = data.Get(&scale, pos);
  if (pos >= 0 && mGraphics)
    mGraphics->Resize(w, h, scale);
  return pos;
}
} // namespace iplug
