#include "driver/run.h"

#include "blocks.h"
#include "driver/detail.h"
#include "driver/endrun.h"
#include "driver/setup.h"
#include "driver/stages.h"
#include "driver/startup.h"
#include "driver/state.h"

namespace tobrik {

void data_file_loop() {
  for (;;) {
    const SetupResult r = setup_data_file();
    if (r == SetupResult::end_run) end_run();
    if (r == SetupResult::skip) continue;
    run_stages();
    const std::vector<DetailRecord> records =
        detail_records(read_positions, filestate.detail_read, filestate.first_diff_passes);
    write_detail(output_name(filestate.base, "_detail.txt"), records);
  }
}

void run() {
  runstate = RunState{};
  begin_run();
  startup_questions();
  data_file_loop();
}

}  // namespace tobrik
