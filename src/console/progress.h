// A one-line progress indicator on standard error for long runs: percent
// done, elapsed and remaining time, redrawn a few times a second and erased
// when the run ends or a signal interrupts it. The line never takes the
// terminal's last column, so it cannot wrap; the cursor stays at its start,
// so that it is erased whole even after a narrowed terminal has rewrapped
// it. Typed keys are not echoed while it shows. On a terminal without
// escape sequences (TERM=dumb) it is drawn and erased with carriage returns
// and spaces alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// The text of the line for share done (0..1) after elapsed seconds, as much
// of it as fits in columns - 1; columns 0 means unknown, the whole text.
// A step names what the run does now in place of the time left.
std::string format_progress(double share, double elapsed_seconds, int columns,
                            std::string_view step = {});

// The share of a run's expected time that is done, over all its batches:
// those that ended count whole, the running one by its share of trials
// done. The run's calls come from one thread; share_done may be called
// from any other.
class RunShare {
 public:
  void run_started(double expected_seconds);
  // trials_done must stay valid until batch_ended.
  void batch_started(const std::atomic<std::size_t>& trials_done, std::size_t trials,
                     double expected_seconds);
  void batch_ended();
  // 0..1 as far as the batches' expected times are right; 0 before run_started.
  double share_done();

 private:
  std::mutex mutex_;
  double total_seconds_ = 0;
  double finished_seconds_ = 0;  // of the batches that have ended
  const std::atomic<std::size_t>* batch_done_ = nullptr;
  std::size_t batch_trials_ = 0;
  double batch_seconds_ = 0;
};

class ProgressLine {
 public:
  // Starts drawing the share done, 0..1, that share() gives; it is called
  // from the drawing thread. Requires share.
  // step, when given, names the step the run is in (empty: none).
  explicit ProgressLine(std::function<double()> share, std::function<std::string()> step = nullptr);
  // Stops and erases the line.
  ~ProgressLine();

  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  void draw_until_stopped();

  void write(const std::string& text);

  const std::function<double()> share_;
  const std::function<std::string()> step_;
  const bool plain_;   // no escape sequences
  std::string erase_;  // back to the line's start with it cleared
  int drawn_width_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread drawer_;
};
