#include "output/figure_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/command_line.h"
#include "output/render.h"
#include "support/json_reader.h"

namespace {

RunRequest request_for(const FigureRequest& figures) {
  RunRequest request;
  request.settings.level = 150;
  request.settings.stari = 12;
  request.settings.starf = 15;
  request.settings.nojak = 2.5;
  request.trials = 2000;
  request.seed = 5;
  request.figures = figures;
  return request;
}

RunResult run_for(const FigureRequest& figures) {
  const RunOutcome outcome = run_simulation(request_for(figures));
  EXPECT_EQ(outcome.failure, RunFailure::kNone);
  return outcome.result;
}

// Whether the JSON object has key at its top level.
bool has_key(const std::string& json, const std::string& key) {
  const std::optional<JsonValue> object = JsonReader::parse(json);
  EXPECT_TRUE(object) << json;
  return object && object->find(key);
}

// Every figure reaches both the text and the JSON when asked, alone or with
// every other, and neither when every other is asked but it is not; so a
// figure whose text or JSON is left out cannot pass.
TEST(FigureEntries, EachReachesTheTextAndTheJsonExactlyWhenAsked) {
  FigureRequest every;
  for (const FigureEntry& figure : figure_entries()) figure.ask(every);
  const RunResult all = run_for(every);
  const std::string all_text = render_text(all, 80);
  const std::string all_json = render_json(all);
  for (const FigureEntry& figure : figure_entries()) {
    SCOPED_TRACE(figure.id);
    FigureRequest alone;
    figure.ask(alone);
    const RunResult asked = run_for(alone);
    ASSERT_TRUE(figure.present(asked));
    const std::string text = figure.text(asked, 80);
    const std::vector<JsonField> fields = figure.json(asked);
    EXPECT_FALSE(text.empty());
    ASSERT_FALSE(fields.empty());
    EXPECT_NE(render_text(asked, 80).find(text), std::string::npos);
    const std::string json = render_json(asked);
    for (const JsonField& field : fields) {
      EXPECT_NE(json.find("\"" + field.key + "\":" + field.value), std::string::npos) << field.key;
      EXPECT_TRUE(has_key(all_json, field.key)) << field.key;
    }
    ASSERT_TRUE(figure.present(all));
    EXPECT_NE(all_text.find(figure.text(all, 80)), std::string::npos);

    FigureRequest others;
    for (const FigureEntry& other : figure_entries()) {
      if (&other != &figure) other.ask(others);
    }
    const RunResult without = run_for(others);
    EXPECT_FALSE(figure.present(without));
    EXPECT_EQ(render_text(without, 80).find(figure.text(all, 80)), std::string::npos);
    const std::string without_json = render_json(without);
    for (const JsonField& field : figure.json(all)) {
      EXPECT_FALSE(has_key(without_json, field.key)) << field.key;
    }
  }
}

// A figure's switch is an option of the command line that asks for it, in
// the usage and the help with the figure's own help.
TEST(FigureEntries, EachSwitchIsAnOptionThatAsksForItsFigure) {
  const std::vector<std::string> names = option_names();
  const std::string help = help_text();
  for (const FigureEntry& figure : figure_entries()) {
    if (!figure.option) continue;
    SCOPED_TRACE(figure.id);
    EXPECT_NE(std::find(names.begin(), names.end(), figure.option), names.end());
    const std::string first_line = figure.help().substr(0, figure.help().find('\n'));
    EXPECT_NE(help.find(first_line), std::string::npos);
    std::string option = std::string("--") + figure.option;
    std::vector<std::string> words = {"enhsim", "--level", "150", "--start", "12", "--target",
                                      "15",     "--nojak", "2.5", "--event", "0",  option};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    CommandLine options;
    std::string error;
    ASSERT_TRUE(parse_command_line(static_cast<int>(argv.size()), argv.data(), options, error))
        << error;
    const RunResult result = run_for(options.figures);
    EXPECT_TRUE(figure.present(result));
    for (const FigureEntry& other : figure_entries()) {
      if (&other != &figure) {
        EXPECT_FALSE(other.present(result)) << other.id;
      }
    }
  }
}

}  // namespace
