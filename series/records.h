// Values read through a data format text from consecutive records of a
// channel: the fields of a record are used in order, and the next record
// starts when the format's list is used up. The self-describing and the
// compact readers share it.
#pragma once

#include <string>

#include "platform/format.h"

namespace tobrik {

struct FormattedRead {
  enum Status { ok, unreadable, end_of_file };
  Status status = ok;
  int count = 0;           // values read (stored or not)
  std::string bad_record;  // the record in error (status unreadable)
};

// Reads n values with format f from the records of channel `unit` into
// out[0..], storing at most maxlen of them; each value is multiplied by
// `scale` before it is stored. With skip_blank, all-blank records are passed
// over. A format without value fields, or a value that is not finite after
// scaling, is unreadable.
FormattedRead read_formatted(int unit, const Format& f, int n, float* out, int maxlen,
                             bool skip_blank, double scale = 1.0);

}  // namespace tobrik
