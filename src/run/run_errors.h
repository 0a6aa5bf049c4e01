// What the program says when a batch cannot get the memory or the threads
// it needs.
#pragma once

#include <cstddef>
#include <string>

// The records of `trials` trials did not fit in memory.
std::string out_of_memory_message(std::size_t trials);

// `threads` threads could not be started.
std::string out_of_threads_message(unsigned threads);
