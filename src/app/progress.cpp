/*
 * Shows a progress line on stderr, drawn from its own thread, which samples a shared trial counter
 * every quarter second; destroying the object stops and joins that thread and clears the line.
 */
#include "app/progress.h"

#include <cassert>
#include <chrono>
#include <cstdio>

namespace {

void format_duration(char* out, std::size_t size, double seconds) {
  // Rounds to the nearest second: 125.6 becomes 126, shown as 2:06.
  const auto s = static_cast<long>(seconds + 0.5);
  std::snprintf(out, size, "%ld:%02ld", s / 60, s % 60);
}

}  // namespace

ProgressLine::ProgressLine(const std::atomic<std::size_t>& done, std::size_t total)
    : done_(done), total_(total), drawer_([this] { draw_until_stopped(); }) {
  assert(total > 0);
}

ProgressLine::~ProgressLine() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  drawer_.join();
  std::fputs("\r\033[K", stderr);  // erase the line before the report follows
  std::fflush(stderr);
}

void ProgressLine::draw_until_stopped() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  // wait_for returns true once stop_ is set, which ends the loop; each timeout leads to a redraw.
  while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; })) {
    const double share = static_cast<double>(done_.load()) / static_cast<double>(total_);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char spent[24], left[24] = "?";
    format_duration(spent, sizeof spent, elapsed);
    // The remaining time assumes a steady rate: 25% done after 10 s leaves 30 s. With nothing done
    // yet, it shows "?".
    if (share > 0) format_duration(left, sizeof left, elapsed * (1 - share) / share);
    std::fprintf(stderr, "\r진행: %5.1f%%  경과 %s  남은 시간 %s\033[K", 100 * share, spent, left);
    std::fflush(stderr);
  }
}
