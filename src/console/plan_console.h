// The console's face over run_item_plan: read the set's file, check every
// line before anything runs, run, write the result and the chart.
#pragma once

#include <istream>
#include <ostream>

#include "input/command_line.h"
#include "run/run.h"

// Runs the set that options.plan names ("-": in) and returns the exit
// status: a bad line or an unreadable file is reported on err with status
// kExitUsage before any trial runs. Requires options.plan. The text is laid
// out for columns (0: kDefaultTerminalColumns).
int run_plan_console(const CommandLine& options, std::istream& in, std::ostream& out,
                     std::ostream& err, RunObserver* observer, int columns);
