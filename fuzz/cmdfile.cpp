// The command file reader `batch` on the input as a command file. A stop
// is fatal with its "***" text; otherwise ierr is 0 or an option number
// (1..20) after a "***" message. A file read whole is written back by the
// command file writer and reads again to the same options and mask.
#include <cstdint>
#include <string>

#include "blocks.h"
#include "dialogue/cmdfile.h"
#include "fuzz/harness.h"
#include "platform/fields.h"

using namespace tobrik;

namespace {

const std::string data_name = fixlen("site.rwl", 60);

fuzz::Outcome read_command_file(const std::string& file, int& ierr) {
  icommands.clear();
  commands.clear();
  ierr = -1;
  channels().open(logunits.lulog, file, OpenStatus::old);
  const fuzz::Outcome o = fuzz::run([&] { batch(ierr, 0, data_name); }, std::string(4, '\n'));
  channels().close_all();
  return o;
}

}  // namespace

int tobrik::fuzz::one_input(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_workdir();
  fuzz::write_input("c_log.txt", data, size);
  int ierr = -1;
  const fuzz::Outcome o = read_command_file("c_log.txt", ierr);
  if (o.stopped) {
    fuzz::check_stop(o);
    return 0;
  }
  FUZZ_CHECK(ierr >= 0 && ierr <= 20, "ierr within 0..20", o);
  if (ierr > 0) {
    FUZZ_CHECK(o.screen.find("***") != std::string::npos, "a failed line is reported with ***", o);
    return 0;
  }

  // Written back and read again: the same options.
  const OptionTable first = icommands;
  const std::string mask = commands.mask;
  channels().open(logunits.lulog, "c2_log.txt", OpenStatus::fresh);
  channels().write(logunits.lulog, fixlen("data file #  1  --  " + data_name, 80));
  wlf(first, mask, logunits.lulog);
  channels().close_all();
  int ierr2 = -1;
  const fuzz::Outcome o2 = read_command_file("c2_log.txt", ierr2);
  FUZZ_CHECK(!o2.stopped && ierr2 == 0, "a command file written from what was read reads whole", o2);
  for (int n = 1; n <= OptionTable::rows; ++n)
    for (int k = 1; k <= OptionTable::cols; ++k)
      FUZZ_CHECK(icommands(n, k) == first(n, k),
                 "option (" + std::to_string(n) + "," + std::to_string(k) + ") reads back as " +
                     std::to_string(first(n, k)) + ", not " + std::to_string(icommands(n, k)),
                 o2);
  FUZZ_CHECK(commands.mask == mask, "the mask reads back", o2);
  return 0;
}
