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

bool keep_collection_files(const RunState& rs) {
  return rs.nfiles > 1 || (rs.finished > 0 && !rs.unfinished.empty());
}

void close_run_files(bool keep_collections) {
  for (int u : {logunits.lulist, logunits.ludata, logunits.luout, spare_unit, logunits.lulog, logunits.lutabs,
                logunits.lucrns, logunits.luerrs})
    channels().close(u, true);
  for (int i = 0; i < 10; ++i) channels().close(collection_unit(i), keep_collections);
}

void end_run() {
  close_run_files(keep_collection_files(runstate));
  if (!runstate.unfinished.empty()) {
    con().blank_line();
    con().put(" *** data files not processed to their end:");
    for (const auto& name : runstate.unfinished) con().put("     " + name);
  }
  if (!runstate.not_started.empty()) {
    con().put(" *** data files not started:");
    for (const auto& name : runstate.not_started) con().put("     " + name);
  }
  con().blank_line();
  con().put(" |====== as Tal Vendrick would say, \"THIS IS THE END.\" ======|");
  con().blank_line();
  con().put_prompt(" hit return to quit");
  // Input that ends here ends the run as RETURN would: the status tells how
  // the run went, not how its input ended.
  con().wait_last_return();
  // A script tells a run with a data file left unfinished by its status.
  if (!runstate.unfinished.empty()) stop(" ");
  stop_normal(" ");
}

}  // namespace tobrik
