#include "console/exit_status.h"

#include <string>

void write_error(std::ostream& err, std::string_view message) {
  // One write: a reader that goes away never gets half a line.
  std::string line = "enhsim: ";
  line.append(message);
  line.push_back('\n');
  err << line << std::flush;
}

int finish_output(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out.good()) return kExitOk;
  write_error(err,
              "결과를 출력하지 못했습니다: 출력이 닫혔거나, 디스크가 가득 찼거나, 출력을 받던 "
              "프로그램이 끝났습니다.");
  return kExitOutput;
}
