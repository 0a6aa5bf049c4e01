// The page's face over the program: an argument list as the console takes
// it, checked by the console's own parsing and run by the same library call,
// and everything the page shows as the program's own text. web_exports.cpp
// hands these to the page's script; tests call them natively.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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
