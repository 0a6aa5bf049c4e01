// The README's texts on the events against the ones made from kEvents, with
// the comparison's sample as the built program prints it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "model/events.h"
#include "process_runner.h"
#include "support/readme_events.h"
#include "text/text_format.h"

namespace {

std::string readme_text() {
  std::ifstream in(ENHSIM_README, std::ios::binary);
  EXPECT_TRUE(in) << ENHSIM_README;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Readme, NamesTheEventsAsTheyAreDefined) {
  std::vector<std::string> command{ENHSIM_BINARY};
  for (const std::string& argument : readme_compare_arguments()) command.push_back(argument);
  const ProcessResult run = run_process(command, "");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string readme = readme_text();
  const ReadmeUpdate update = readme_with_events(readme, run.out);
  for (const std::string& part : update.missing) ADD_FAILURE() << "the README lacks " << part;
  if (update.text == readme) return;
  // The first line that differs, to say which text is behind.
  std::istringstream had(readme), made(update.text);
  std::string a, b;
  while (std::getline(had, a) && std::getline(made, b) && a == b) {
  }
  ADD_FAILURE() << "the README says\n  " << a << "\nwhere kEvents makes\n  " << b
                << "\n(`make readme` writes the events' texts again)";
}

// Each text has its place; a README without them is not taken as up to date.
TEST(Readme, ATextWithoutItsPlaceIsReported) {
  EXPECT_EQ(readme_with_events("", "").missing.size(), 5u);
  EXPECT_EQ(
      readme_with_events("이벤트 0–1을 돌려\n", "").text,
      "이벤트 0–" + std::to_string(kMaxEvent) + particle_after(kMaxEvent, "을", "를") + " 돌려\n");
}

}  // namespace
