#include "driver/run.h"

#include "platform/console.h"
#include "platform/stop.h"

namespace tobrik {

void run() {
  con().put(" TOBRIK");
  stop_normal(" ");
}

}  // namespace tobrik
