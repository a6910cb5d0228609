#include "app/services.hpp"
namespace tarvo::app {
void addAdminRoutes(Router&, Services&) {}
}  // namespace tarvo::app
