/*
 * Runs a set of items, read from a file or from standard input, in the console. The whole text is
 * read and every line is checked against the command line's fixed settings before any trial runs.
 * Then the set is run, the result is written as JSON or text, and the chart follows when one is
 * asked for.
 */
#include "console/plan_console.h"

#include <cassert>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/exit_status.h"
#include "input/plan_file.h"
#include "output/file_output.h"
#include "output/plan_output.h"
#include "platform/platform.h"
#include "run/plan_run.h"
#include "text/text_format.h"

namespace {

// The file's text; its name is UTF-8 on every platform.
bool read_source(const std::string& name, std::istream& in, std::string& text, std::string& error) {
  if (name == "-") return read_plan_stream(in, "표준 입력", text, error);
  std::error_code ec;
  const std::filesystem::path path(
      std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
  // ec keeps is_directory from throwing, and a folder gets its own message rather than the general
  // open failure.
  if (std::filesystem::is_directory(path, ec)) {
    error = "세트 파일이 폴더입니다: " + escaped_controls(name);
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "세트 파일을 열지 못했습니다: " + escaped_controls(name);
    return false;
  }
  return read_plan_stream(file, name, text, error);
}

int status_for(RunFailure failure) {
  // Too many attempts is a problem with the values given, so it counts as a usage error; any other
  // failure counts as resources.
  return failure == RunFailure::kTooManyAttempts ? kExitUsage : kExitResources;
}

}  // namespace

int run_plan_console(const CommandLine& options, std::istream& in, std::ostream& out,
                     std::ostream& err, RunObserver* observer, int columns) {
  assert(options.plan);
  std::string text;
  std::string error;
  std::vector<PlanItem> items;
  if (!read_source(*options.plan, in, text, error) ||
      !parse_plan_text(text, fixed_settings(options), items, error)) {
    write_error(err, error);
    return kExitUsage;
  }
  PlanRequest request = make_plan_request(options, std::move(items), time_seed());
  request.chart = options.plot.has_value();
  const PlanOutcome outcome = run_item_plan(request, observer);
  if (outcome.failure != RunFailure::kNone) {
    write_error(err, outcome.message);
    return status_for(outcome.failure);
  }
  out << (options.format == OutputFormat::kJson
              ? render_plan_json(outcome.result)
              : render_plan_text(outcome.result, columns > 0 ? columns : kDefaultTerminalColumns));
  if (const int status = finish_output(out, err); status != kExitOk) return status;
  // The chart is written only after the report has been flushed and checked.
  if (options.plot) {
    if (error = write_file_replacing(*options.plot, render_plan_svg(outcome.result));
        !error.empty()) {
      write_error(err, error);
      return kExitOutput;
    }
  }
  return kExitOk;
}
