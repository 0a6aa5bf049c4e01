// A one-line progress indicator on standard error for long batches: percent
// done, elapsed and remaining time, redrawn a few times a second and erased
// when the batch ends or a signal interrupts it. The line never takes the
// terminal's last column, so it cannot wrap; typed keys are not echoed
// while it shows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

// The text of the line for share done (0..1) after elapsed seconds, as much
// of it as fits in columns - 1; columns 0 means unknown, the whole text.
std::string format_progress(double share, double elapsed_seconds, int columns);

class ProgressLine {
 public:
  // Starts drawing the share done / total. Requires total > 0.
  ProgressLine(const std::atomic<std::size_t>& done, std::size_t total);
  // Stops and erases the line.
  ~ProgressLine();

  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  void draw_until_stopped();

  const std::atomic<std::size_t>& done_;
  const std::size_t total_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread drawer_;
};
