#include "app/services.hpp"
namespace tarvo::app {
void addSyncRoutes(Router&, Services&) {}
}  // namespace tarvo::app
