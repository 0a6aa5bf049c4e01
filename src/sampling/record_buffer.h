// The memory of a batch: its records and the scratch their sort needs, in one
// block that on Linux is aligned to 2 MiB and offered to the kernel for large
// pages, so that first touching it takes a few page faults, not hundreds.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "sampling/tally.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

class RecordBuffer {
 public:
  static constexpr std::size_t kLargePage = std::size_t{2} << 20;
#if defined(MADV_HUGEPAGE)
  static constexpr std::size_t kAlignment = kLargePage;
#else
  static constexpr std::size_t kAlignment = 64;  // no large pages to ask for
#endif

  // Room for columns spans of trials records each, and with scratch one
  // more for the sort. The records are not initialised. Throws
  // std::bad_alloc. Requires columns >= 1.
  explicit RecordBuffer(std::size_t trials, std::size_t columns = 1, bool scratch = true)
      : trials_(trials), columns_(columns), scratch_(scratch) {
    assert(columns >= 1);
    const std::size_t spans = columns + (scratch ? 1 : 0);
    if (trials > kMaxBytes / sizeof(TrialRecord) / spans) throw std::bad_alloc();
    const std::size_t used = trials * spans * sizeof(TrialRecord);
    bytes_ = (used + kAlignment - 1) / kAlignment * kAlignment;
    if (bytes_ == 0) return;
    memory_ = ::operator new (bytes_, std::align_val_t{kAlignment});
#if defined(MADV_HUGEPAGE)
    // Only a hint: where large pages are off or used up the block is backed
    // by ordinary pages, and it is still correct.
    madvise(memory_, bytes_, MADV_HUGEPAGE);
#endif
  }
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;
  ~RecordBuffer() {
    if (memory_) ::operator delete (memory_, std::align_val_t{kAlignment});
  }

  std::size_t trials() const { return trials_; }
  // Column c of the records. Requires c < columns.
  std::span<TrialRecord> records(std::size_t c = 0) const {
    assert(c < columns_);
    return {begin() + c * trials_, trials_};
  }
  // Empty when made without scratch.
  std::span<TrialRecord> scratch() const {
    if (!scratch_) return {};
    return {begin() + columns_ * trials_, trials_};
  }

 private:
  // Far above any batch the program allows, and small enough that the sizes
  // computed from it do not overflow.
  static constexpr std::size_t kMaxBytes =
      static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{1} << 46, SIZE_MAX / 2));

  TrialRecord* begin() const { return static_cast<TrialRecord*>(memory_); }

  std::size_t trials_ = 0;
  std::size_t columns_ = 1;
  bool scratch_ = true;
  std::size_t bytes_ = 0;
  void* memory_ = nullptr;
};
