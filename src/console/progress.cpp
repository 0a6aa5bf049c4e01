#include "console/progress.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/platform.h"
#include "text/text_format.h"

namespace {

// The line is drawn with the cursor left at its start, and cleared from there
// to the end of the screen. A terminal that rewraps its text when it is
// narrowed keeps the cursor at the same place in the text, so the rows the
// rewrapped line spills into are all below the cursor and are cleared with
// it; a terminal that cuts the line short leaves nothing below it. Nothing
// else is drawn below the line while it shows, so no other text is erased.
// The clearing below never starts in the line's first column: from the
// screen's top left corner, some terminals (tmux) take it for clearing the
// screen and keep what it held in their scrollback. The erase steps one
// column right, clears from there, then clears the row.
constexpr const char* kErase = "\r\033[C\033[J\r\033[K";

std::string duration(double seconds) {
  const auto s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

void RunShare::run_started(double expected_seconds) {
  std::lock_guard lock(mutex_);
  total_seconds_ = expected_seconds;
}

void RunShare::batch_started(const std::atomic<std::size_t>& trials_done, std::size_t trials,
                             double expected_seconds) {
  std::lock_guard lock(mutex_);
  batch_done_ = &trials_done;
  batch_trials_ = trials;
  batch_seconds_ = expected_seconds;
}

void RunShare::batch_ended() {
  std::lock_guard lock(mutex_);
  finished_seconds_ += batch_seconds_;
  batch_done_ = nullptr;
}

double RunShare::share_done() {
  std::lock_guard lock(mutex_);
  double seconds = finished_seconds_;
  if (batch_done_ != nullptr && batch_trials_ > 0) {
    seconds += batch_seconds_ * static_cast<double>(batch_done_->load()) /
               static_cast<double>(batch_trials_);
  }
  return total_seconds_ > 0 ? seconds / total_seconds_ : 0.0;
}

std::string format_progress(double share, double elapsed_seconds, int columns,
                            std::string_view step) {
  char percent[16];
  std::snprintf(percent, sizeof percent, "%5.1f%%", 100 * share);
  const std::string left = share > 0 ? duration(elapsed_seconds * (1 - share) / share) : "?";
  const std::string now = std::string(step);
  // From the whole line down to the bare percentage, the first that fits.
  const std::string texts[] = {
      std::string("진행: ") + percent + "  경과 " + duration(elapsed_seconds) +
          (step.empty() ? "  남은 시간 " + left : "  " + now),
      std::string("진행: ") + percent + (step.empty() ? "  남은 시간 " + left : "  " + now),
      std::string(percent) + (step.empty() ? " 남은 " + left : " " + now),
      percent,
  };
  for (const std::string& text : texts) {
    if (columns <= 0 || display_width(text) < columns) return text;
  }
  return {};
}

namespace {

bool terminal_without_escapes() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

// The widest line format_progress gives for runs under a hundred minutes.
const int kWidestLine = display_width(format_progress(0.999, 99 * 60, 0));

}  // namespace

ProgressLine::ProgressLine(std::function<double()> share, std::function<std::string()> step)
    : share_(std::move(share)), step_(std::move(step)), plain_(terminal_without_escapes()) {
  assert(share_);
  if (plain_) {
    // Spaces over whatever the line held; never into the last column.
    const int columns = error_terminal_columns();
    const int width = columns > 0 ? std::min(kWidestLine, columns - 1) : kWidestLine;
    erase_.assign(1, '\r');
    erase_.append(static_cast<std::size_t>(std::max(width, 0)), ' ');
    erase_.push_back('\r');
  } else {
    erase_ = kErase;
  }
  begin_progress_display(erase_.c_str());
  try {
    drawer_ = std::thread([this] { draw_until_stopped(); });
  } catch (...) {
    end_progress_display();  // no destructor runs for a constructor that throws
    throw;
  }
}

ProgressLine::~ProgressLine() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  drawer_.join();
  // Before the report follows; a run in the background drew nothing there.
  if (stderr_in_foreground()) {
    std::fputs(erase_.c_str(), stderr);
    std::fflush(stderr);
  }
  end_progress_display();
}

void ProgressLine::write(const std::string& text) {
  // A background job's line would land in the shell's, or stop the job
  // (stty tostop); it is drawn again once the job is in the foreground.
  if (!stderr_in_foreground()) return;
  if (plain_) {
    // Spaces over the rest of a longer line drawn before.
    const int width = display_width(text);
    std::fprintf(stderr, "\r%s%*s", text.c_str(), std::max(drawn_width_ - width, 0), "");
    drawn_width_ = width;
  } else if (text.empty()) {
    std::fputs(kErase, stderr);
  } else {
    std::fprintf(stderr, "\r%s\033[J\r", text.c_str());
  }
  std::fflush(stderr);
}

void ProgressLine::draw_until_stopped() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; })) {
    const double share = std::clamp(share_(), 0.0, 1.0);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The width is read at every redraw: the terminal may have been resized.
    write(format_progress(share, elapsed, error_terminal_columns(), step_ ? step_() : ""));
  }
}
