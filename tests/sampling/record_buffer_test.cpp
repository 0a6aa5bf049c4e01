/*
 * Checks that RecordBuffer hands each column and the scratch area separate spans of the requested
 * length, with the first one aligned to kAlignment. It also covers a buffer built without scratch,
 * whose scratch span is empty, a zero-trial buffer, and oversized requests, which throw
 * std::bad_alloc.
 */
#include "sampling/record_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

TEST(RecordBuffer, GivesEveryColumnAndTheScratchTheirOwnRecords) {
  for (std::size_t columns : {1u, 2u}) {
    RecordBuffer buffer(100000, columns);
    ASSERT_EQ(buffer.trials(), 100000u);
    // Three slots fit the largest case: two columns plus the scratch.
    std::span<TrialRecord> spans[3];
    for (std::size_t c = 0; c < columns; ++c) spans[c] = buffer.records(c);
    spans[columns] = buffer.scratch();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spans[0].data()) % RecordBuffer::kAlignment, 0u);
    for (std::size_t c = 0; c <= columns; ++c) {
      ASSERT_EQ(spans[c].size(), 100000u);
      for (std::size_t i = 0; i < spans[c].size(); ++i) {
        // Each record stores its index and its span number, so spans that shared memory would
        // overwrite each other and fail the read-back.
        spans[c][i] = {static_cast<double>(i), static_cast<std::int64_t>(c)};
      }
    }
    for (std::size_t c = 0; c <= columns; ++c) {
      // Checks every 997th record, which still reaches across the whole span.
      for (std::size_t i = 0; i < spans[c].size(); i += 997) {
        ASSERT_EQ(spans[c][i].cost, static_cast<double>(i)) << c;
        ASSERT_EQ(spans[c][i].brk, static_cast<std::int64_t>(c)) << c;
      }
    }
  }
}

TEST(RecordBuffer, WithoutScratchHoldsTheRecordsAlone) {
  RecordBuffer buffer(5000, 1, false);
  EXPECT_TRUE(buffer.scratch().empty());
  std::span<TrialRecord> records = buffer.records();
  ASSERT_EQ(records.size(), 5000u);
  for (std::size_t i = 0; i < records.size(); ++i) records[i] = {1.0 * i, 1};
  EXPECT_EQ(records.back().cost, 4999.0);
}

TEST(RecordBuffer, EmptyAndImpossibleBatches) {
  const RecordBuffer empty(0);
  EXPECT_TRUE(empty.records().empty());
  EXPECT_TRUE(empty.scratch().empty());
  // Neither a count near the top of size_t nor one of 2^50 records may wrap or succeed; both must
  // throw.
  EXPECT_THROW(RecordBuffer(SIZE_MAX / 16), std::bad_alloc);
  EXPECT_THROW(RecordBuffer(std::size_t{1} << 50), std::bad_alloc);
}

}  // namespace
