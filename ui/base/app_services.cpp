/*
 * Holds two process-wide values: the installed services, which are not owned here, and the user's
 * credit text.
 */
#include "ui/base/app_services.h"

namespace Kelo {

namespace {
IKeloAppServices* g_app_services_installed = nullptr;
}  // namespace

IKeloAppServices::~IKeloAppServices() = default;

// Needs a non-null SetKeloAppServices call first, because the pointer is dereferenced here.
IKeloAppServices& KeloAppServices() { return *g_app_services_installed; }

void SetKeloAppServices(IKeloAppServices* services) { g_app_services_installed = services; }

namespace {
CKeloString& user_credit() {
  static CKeloString text;
  return text;
}
}  // namespace

const CKeloString& UserCredit() { return user_credit(); }

void SetUserCredit(const CKeloString& text) { user_credit() = text; }

}  // namespace Kelo
