#include "driver/endrun.h"

#include "blocks.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/stop.h"

namespace tobrik {

namespace {
constexpr int spare_unit = 20;  // a channel of no file, closed at the end
}

void close_run_files(int nfiles) {
  for (int u : {logunits.lulist, logunits.ludata, logunits.luout, spare_unit, logunits.lulog, logunits.lutabs,
                logunits.lucrns, logunits.luerrs})
    channels().close(u, true);
  for (int i = 0; i < 5; ++i) {
    channels().close(logunits.lucrn[i], nfiles > 1);
    channels().close(logunits.lucrnerr[i], nfiles > 1);
  }
}

void end_run() {
  close_run_files(runstate.nfiles);
  con().blank_line();
  con().put(" |====== as Tal Vendrick would say, \"THIS IS THE END.\" ======|");
  con().blank_line();
  con().put_prompt(" hit return to quit");
  con().wait_return();
  stop_normal(" ");
}

}  // namespace tobrik
