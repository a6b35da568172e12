#include "ui/base/app_services.h"

namespace Kelo {

namespace {
IKeloAppServices* g_app_services_installed = nullptr;
}  // namespace

IKeloAppServices::~IKeloAppServices() = default;

IKeloAppServices& KeloAppServices() { return *g_app_services_installed; }

void SetKeloAppServices(IKeloAppServices* services) { g_app_services_installed = services; }

}  // namespace Kelo
