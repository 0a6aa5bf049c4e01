// What a run says when its batch cannot be run: too many attempts to count,
// or not enough memory or threads.
#pragma once

#include <cstddef>
#include <string>

// The records of `trials` trials did not fit in memory.
std::string out_of_memory_message(std::size_t trials);

// `threads` threads could not be started.
std::string out_of_threads_message(unsigned threads);

// A batch whose trials average attempts_per_trial attempts would overflow
// the tally's 64-bit counts at this many trials.
std::string too_many_attempts_message(double attempts_per_trial, std::size_t trials);

// The run's plan broke the rule named (in English, for a report of the fault).
std::string bad_plan_message(const char* rule);
