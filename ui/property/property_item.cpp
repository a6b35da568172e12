#include "ui/property/property_item.h"

namespace Kelo {

CKeloPropertyItemImpl::~CKeloPropertyItemImpl() = default;

const char16_t* CKeloPropertyItemImpl::TagName() const { return m_tagName.GetString(); }

}  // namespace Kelo
