// The page's face over the program: an argument list as the console takes
// it, checked by the console's own parsing and run by the same library call,
// and everything the page shows as the program's own text. web_exports.cpp
// hands these to the page's script; tests call them natively.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run/plan_run.h"
#include "run/run.h"

// A browser tab holds less than a console process: the page's bound on --trials.
inline constexpr std::size_t kWebMaxTrials = 10000000;

// What the page shows after a run. status is the console's exit status for
// the same arguments (0, 2 for a bad argument, 4 without memory); json, text
// and svg are set only with status 0, error only without.
struct WebRun {
  int status = 0;
  std::string error;
  std::string json;     // what --json prints
  std::string text;     // what the console prints without --json
  std::string svg;      // what --plot writes
  std::string command;  // the console command that repeats the run, with its seed
  std::string figures;  // the page's cards and tables as texts (render_page_figures)
  // The run's figures with its trials' totals kept (budget_totals), for the
  // questions asked after it; complete only with status 0. A set's run
  // fills plan instead of result.
  RunResult result;
  std::optional<PlanResult> plan;
};

// The events' names, as the dialogue's question gives them, as a JSON array.
std::string event_labels_json();

// The Korean message for arguments the page cannot run, empty when it can:
// for a refused value the plain words of its field ("0부터 99까지의 정수로
// 입력하세요."), otherwise the console's own message, or the page's bound on
// --trials. complete also requires all five values.
std::string check_web_arguments(const std::vector<std::string>& arguments, bool complete);

// Runs arguments (without the program's name) as the console would with
// --json and --plot, on one thread; observer hears of every batch.
WebRun run_web(const std::vector<std::string>& arguments, RunObserver* observer = nullptr);

// The values of one item of a set, as the page's fields hold them.
struct WebPlanItem {
  std::string level, start, target, nojak, event, name;
};

// The Korean messages for an item of a set, "" for a field the set's file
// can hold: [0..4] the five values in the single form's plain words (a
// value may hold none of the file's separators), [5] the name, [6] the item
// as a whole with the discounts that arguments (the run's options) give it.
std::vector<std::string> check_web_plan_item(const WebPlanItem& item,
                                             const std::vector<std::string>& arguments);

// Runs the set whose file is plan_text with arguments (the run's options,
// as with --plan FILE) as the console would with --json and --plot, on one
// thread. JSON and text are those of enhsim --plan FILE; a bad line is
// refused with status 2 and the console's message.
WebRun run_web_plan(std::string_view plan_text, const std::vector<std::string>& arguments,
                    RunObserver* observer = nullptr);

// The chance that run's trials stay within amount (as --budget takes it:
// "300", "2.5억", "1조 2000억"), as budget_probe_json writes it: the same
// figure --budget prints for the run's arguments and seed. A JSON object
// with a Korean "error" when the amount does not parse or run has no trials.
std::string probe_budget(const WebRun& run, std::string_view amount);

// run's chart laid out for width_px CSS px (ChartInput::width), its budget
// line at budget, or at the run's own --budget when budget is empty. ""
// when run has no chart or budget does not parse (probe_budget says why).
std::string chart_for_width(const WebRun& run, double width_px, std::string_view budget);
