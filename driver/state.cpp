/*
 * Holds the one instance of each state object the driver's stages share, and copies option cells
 * out of icommands. A later change to icommands does not reach the copies until they are taken
 * again.
 */
#include "driver/state.h"

namespace tobrik {

RunState runstate;
FileState filestate;
YearArrays yr;

void take_option_copies(OptionCopies& o) {
  o.o3_1 = icommands(3, 1);
  o.o3_2 = icommands(3, 2);
  o.o4_1 = icommands(4, 1);
  o.o5_1 = icommands(5, 1);
  o.o9_1 = icommands(9, 1);
  o.o9_3 = icommands(9, 3);
  o.o10_1 = icommands(10, 1);
  o.o10_2 = icommands(10, 2);
  o.o12_1 = icommands(12, 1);
  o.o12_2 = icommands(12, 2);
  o.o12_3 = icommands(12, 3);
  o.o12_4 = icommands(12, 4);
  o.o13_1 = icommands(13, 1);
  o.o14_1 = icommands(14, 1);
  o.o14_2 = icommands(14, 2);
  o.o16_1 = icommands(16, 1);
  o.o16_2 = icommands(16, 2);
  o.o16_3 = icommands(16, 3);
  o.o18_1 = icommands(18, 1);
  o.o19_1 = icommands(19, 1);
  o.plot19 = icommands(19, 1);
  // Not read from icommands: each call switches the stages' own pages back on.
  o.pages = 1;
  o.o20_1 = icommands(20, 1);
  o.o20_2 = icommands(20, 2);
  o.o20_3 = icommands(20, 3);
  o.o20_4 = icommands(20, 4);
  o.o20_5 = icommands(20, 5);
}

}  // namespace tobrik
