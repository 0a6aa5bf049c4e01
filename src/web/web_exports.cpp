// The functions the page's worker calls, and the one it is called back by
// when a run starts. Arguments travel as one string, one argument a line
// (the page's fields hold no line breaks); the texts a call returns stay
// valid until the next call.
#include <emscripten/emscripten.h>

#include <string>
#include <string_view>
#include <vector>

#include "output/json_output.h"
#include "web/web_entry.h"

namespace {

// clang-format off
EM_JS(void, tell_run_started, (double expected_seconds), {
  if (Module["onRunStarted"]) Module["onRunStarted"](expected_seconds);
});
// clang-format on

// The worker cannot look at the count of trials while the run holds its only
// thread, so the page hears once, before the first batch, the program's
// estimate of the whole run's time, and draws one bar from it.
class PageObserver : public RunObserver {
 public:
  void run_started(double expected_seconds) override { tell_run_started(expected_seconds); }
  void batch_started(const std::atomic<std::size_t>&, std::size_t, double) override {}
  void batch_ended() override {}
};

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  for (;;) {
    const std::size_t end = text.find('\n');
    out.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return out;
    text.remove_prefix(end + 1);
  }
}

WebRun g_run;
std::string g_check;
std::string g_probe;
std::string g_chart;

}  // namespace

extern "C" {

// The Korean message for arguments the page cannot run, "" when it can;
// complete also requires all five values.
EMSCRIPTEN_KEEPALIVE const char* enhsim_check(const char* arguments, int complete) {
  g_check = check_web_arguments(split_lines(arguments), complete != 0);
  return g_check.c_str();
}

// Runs the arguments; returns the console's exit status for them.
EMSCRIPTEN_KEEPALIVE int enhsim_run(const char* arguments) {
  PageObserver observer;
  g_run = run_web(split_lines(arguments), &observer);
  return g_run.status;
}

// The messages for one item of a set (check_web_plan_item) as a JSON array:
// item holds its level, start, target, nojak, event and name a line each,
// arguments the run's options.
EMSCRIPTEN_KEEPALIVE const char* enhsim_check_item(const char* item, const char* arguments) {
  std::vector<std::string> fields = split_lines(item);
  fields.resize(6);
  const WebPlanItem values{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  g_check = json_strings(check_web_plan_item(values, split_lines(arguments)));
  return g_check.c_str();
}

// Runs the set whose file is plan with the run's options; returns the
// console's exit status for them.
EMSCRIPTEN_KEEPALIVE int enhsim_run_plan(const char* plan, const char* arguments) {
  PageObserver observer;
  g_run = run_web_plan(plan, split_lines(arguments), &observer);
  return g_run.status;
}

// The most items a set holds, for the page's list.
EMSCRIPTEN_KEEPALIVE int enhsim_max_items() { return static_cast<int>(kMaxPlanItems); }

// The events' names as a JSON array, for the page's choice of event.
EMSCRIPTEN_KEEPALIVE const char* enhsim_event_labels() {
  static const std::string labels = event_labels_json();
  return labels.c_str();
}

// A text of the last run: 0 the JSON, 1 the report text, 2 the SVG, 3 the
// error message, 4 the console command, 5 the page's cards and tables.
EMSCRIPTEN_KEEPALIVE const char* enhsim_result(int part) {
  const std::string* const parts[] = {&g_run.json,  &g_run.text,    &g_run.svg,
                                      &g_run.error, &g_run.command, &g_run.figures};
  return part >= 0 && part < static_cast<int>(std::size(parts)) ? parts[part]->c_str() : "";
}

// The chance that the last run's trials stay within amount, as a JSON object
// (probe_budget); its "error" says why when there is none.
EMSCRIPTEN_KEEPALIVE const char* enhsim_probe(const char* amount) {
  g_probe = probe_budget(g_run, amount);
  return g_probe.c_str();
}

// The last run's chart laid out for width_px CSS px, its budget line at
// budget ("": the run's own); "" when there is no chart or budget does not parse.
EMSCRIPTEN_KEEPALIVE const char* enhsim_chart(double width_px, const char* budget) {
  g_chart = chart_for_width(g_run, width_px, budget);
  return g_chart.c_str();
}
}
