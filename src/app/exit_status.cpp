/*
 * Writes each error as one prefixed line and flushes it at once.
 */
#include "app/exit_status.h"

void write_error(std::ostream& err, std::string_view message) {
  err << "enhsim: " << message << '\n' << std::flush;
}
