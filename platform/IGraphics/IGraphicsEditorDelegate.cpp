#include "IGraphicsEditorDelegate.h"

namespace iplug
{
IGEditorDelegate::~IGEditorDelegate() = default;
} // namespace iplug
