#include "driver/run.h"

#include <array>
#include <cstddef>

#include "blocks.h"
#include "driver/detail.h"
#include "driver/endrun.h"
#include "driver/setup.h"
#include "driver/stages.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/stop.h"
#include "series/text.h"

namespace tobrik {

namespace {

// The records of the ten collection files when a data file starts.
using CollectionMarks = std::array<std::size_t, 10>;

CollectionMarks mark_collection_files() {
  CollectionMarks m{};
  for (int i = 0; i < 10; ++i) m[i] = channels().records(collection_unit(i));
  return m;
}

// Takes the records of a data file that did not finish out of the
// collection files again; those of the data files before it stay.
void cut_collection_files(const CollectionMarks& m) {
  for (int i = 0; i < 10; ++i) channels().keep_records(collection_unit(i), m[i]);
}

void not_finished() { runstate.unfinished.push_back(trimmed(commands.fname)); }

}  // namespace

void data_file_loop() {
  for (;;) {
    const CollectionMarks marks = mark_collection_files();
    const SetupResult r = setup_data_file();
    if (r == SetupResult::end_of_list) end_run();
    if (r == SetupResult::failed) {
      not_finished();
      runstate.not_started = names_left_in_list();
      end_run();
    }
    if (r == SetupResult::skip) {
      not_finished();
      continue;
    }
    try {
      run_stages();
    } catch (const ProgramStop& s) {
      if (!s.file_only) throw;
      if (s.text.find_first_not_of(' ') != std::string::npos) con().put(s.text);
      cut_collection_files(marks);
      not_finished();
      continue;
    }
    const std::vector<DetailRecord> records =
        detail_records(read_positions, filestate.detail_read, filestate.first_diff_passes);
    write_detail(output_name(filestate.base, "_detail.txt"), records);
    ++runstate.finished;
  }
}

void run() {
  runstate = RunState{};
  begin_run();
  startup_questions();
  data_file_loop();
}

}  // namespace tobrik
