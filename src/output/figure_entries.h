// Every figure the text and the JSON write after the report, one entry
// each: the switch that asks for it and its help, how a request asks for it,
// whether a result has it, and its text and its JSON. The command line's
// switches, render_text and render_json all go through these entries; the
// figure itself is computed where the run reads its records (run.cpp). The
// chart (an SVG file) and the summary (the page's cards) are written
// elsewhere.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "run/run.h"

struct JsonField {
  std::string key;
  std::string value;  // JSON text
};

struct FigureEntry {
  const char* id;
  // The switch that asks for it, nullptr when an option with a value does
  // (the command line's own table parses those: --budget, --spares).
  const char* option;
  std::string (*help)();  // the switch's help in Korean; lines after the first are indented
  // Asks for the figure in a request: a switch's flag, or an example value.
  void (*ask)(FigureRequest& figures);
  bool (*present)(const RunResult& result);
  // Its block of the text, for a terminal of columns; requires present.
  std::string (*text)(const RunResult& result, int columns);
  // Its fields of the JSON object; requires present.
  std::vector<JsonField> (*json)(const RunResult& result);
};

// In the order the text writes them.
std::span<const FigureEntry> figure_entries();
