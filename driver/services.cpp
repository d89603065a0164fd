#include "driver/services.h"

namespace tobrik {

DriverServices& services() {
  static DriverServices s;
  return s;
}

void connect_services() {
  // The routines of the subsystems are connected here as they join the build.
}

}  // namespace tobrik
