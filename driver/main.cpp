// Process entry: runs the program and turns its stop into the exit status.
#include <clocale>
#include <iostream>

#include "driver/run.h"
#include "platform/stop.h"

int main() {
  std::setlocale(LC_ALL, "C");
  try {
    tobrik::run();
  } catch (const tobrik::ProgramStop& s) {
    return tobrik::finish(s);
  }
}
