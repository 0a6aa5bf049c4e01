#include "console/progress.h"

#include <cassert>
#include <chrono>
#include <cstdio>

#include "text/text_format.h"
#include "platform/platform.h"

namespace {

// Back to the start of the line and clear it.
constexpr const char* kErase = "\r\033[K";

std::string duration(double seconds) {
  const auto s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

std::string format_progress(double share, double elapsed_seconds, int columns) {
  char percent[16];
  std::snprintf(percent, sizeof percent, "%5.1f%%", 100 * share);
  const std::string left = share > 0 ? duration(elapsed_seconds * (1 - share) / share) : "?";
  // From the whole line down to the bare percentage, the first that fits.
  const std::string texts[] = {
      std::string("진행: ") + percent + "  경과 " + duration(elapsed_seconds) + "  남은 시간 " +
          left,
      std::string("진행: ") + percent + "  남은 시간 " + left,
      std::string(percent) + " 남은 " + left,
      percent,
  };
  for (const std::string& text : texts) {
    if (columns <= 0 || display_width(text) < columns) return text;
  }
  return {};
}

ProgressLine::ProgressLine(const std::atomic<std::size_t>& done, std::size_t total)
    : done_(done), total_(total) {
  assert(total > 0);
  begin_progress_display(kErase);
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
  std::fputs(kErase, stderr);  // before the report follows
  std::fflush(stderr);
  end_progress_display();
}

void ProgressLine::draw_until_stopped() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; })) {
    const double share = static_cast<double>(done_.load()) / static_cast<double>(total_);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The width is read at every redraw: the terminal may have been resized.
    const std::string text = format_progress(share, elapsed, error_terminal_columns());
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
  }
}
