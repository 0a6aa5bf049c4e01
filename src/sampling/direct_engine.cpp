#include "sampling/direct_engine.h"

#include <cassert>
#include <limits>

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint16_t first_column(int state, int columns) {
  return static_cast<std::uint16_t>(state * columns);
}

}  // namespace

std::uint64_t DirectEngine::draw_of(std::uint64_t x) {
  return static_cast<std::uint64_t>((Wide{x} * kDrawTotal) >> 64);
}

std::uint64_t DirectEngine::first_word_at(std::uint64_t t) {
  assert(t >= 1 && t < kDrawTotal);
  return static_cast<std::uint64_t>(((Wide{t} << 64) + (kDrawTotal - 1)) / kDrawTotal);
}

DirectEngine::DirectEngine(const AttemptTransitions& table, const RunTables& tables, int stari,
                           int starf)
    : stari_(stari), starf_(starf) {
  assert(stari >= 0 && starf <= STAR_SLOTS);
  if (stari >= starf) return;
  const auto done = [starf](TrialState s) { return s.star >= starf; };

  // The states a trial can stand at: only theirs get columns' worth of ways.
  std::vector<bool> reached(kStateCount, false);
  std::vector<int> pending{state_index(stari, 0)};
  reached[pending.back()] = true;
  while (!pending.empty()) {
    const StateTransitions& out = table.from[pending.back()];
    pending.pop_back();
    for (int e = 0; e < out.count; ++e) {
      const TrialState to = out.edges[e].to;
      if (done(to) || reached[state_index(to)]) continue;
      reached[state_index(to)] = true;
      pending.push_back(state_index(to));
    }
  }

  columns_.assign(std::size_t{kStateCount} * kColumns, Column{0, kNoPath, kNoPath});
  constexpr std::uint64_t kColumnDraws = kDrawTotal / kColumns;
  for (int s = 0; s < kStateCount; ++s) {
    if (!reached[s]) continue;
    // Every way of the next kAttemptsPerDraw attempts, each outcome of each
    // attempt weighed by its share of the pairs of draws; a way that reaches
    // the target stops there and takes every draw of the attempts left.
    struct Item {
      std::uint64_t draws;
      std::uint16_t path;
    };
    std::vector<Item> items;
    const auto extend = [&](auto& self, TrialState at, int depth, std::uint64_t draws, Path path,
                            Steps steps) -> void {
      if (depth == kAttemptsPerDraw || done(at)) {
        for (int d = depth; d < kAttemptsPerDraw; ++d) draws *= kWeightTotal;
        path.next = done(at) ? kDone : first_column(state_index(at), kColumns);
        steps.count = depth;
        assert(paths_.size() < kDone);
        items.push_back({draws, static_cast<std::uint16_t>(paths_.size())});
        paths_.push_back(path);
        steps_.push_back(steps);
        return;
      }
      const StateTransitions& out = table.from[state_index(at)];
      for (int e = 0; e < out.count; ++e) {
        const Transition& t = out.edges[e];
        Path next = path;
        Steps taken = steps;
        next.cost += tables.price[at.star];
        taken.star[depth] = static_cast<std::int8_t>(at.star);
        taken.destroyed[depth] = t.outcome == Outcome::kDestroyed;
        next.brk += taken.destroyed[depth];
        const int after = done(t.to) ? starf : t.to.star;
        taken.after[depth] = static_cast<std::int8_t>(after);
        taken.paid[depth] = next.cost;
        next.top = static_cast<std::int8_t>(std::max<int>(next.top, after));
        self(self, t.to, depth + 1, draws * t.weight, next, taken);
      }
    };
    const int star = s / kChanceLevels;
    extend(extend, TrialState{star, s % kChanceLevels}, 0, 1,
           Path{0.0, kDone, 0, static_cast<std::int8_t>(star)}, Steps{});
    assert(items.size() <= std::size_t{kColumns});

    // The alias table (Vose's, in whole draws, so every way keeps its
    // share exactly): each column takes a way short of a column's share
    // and tops it up from one above it. Empty items fill the spare columns.
    std::vector<Item> small, large;
    [[maybe_unused]] std::uint64_t total = 0;
    for (const Item& item : items) total += item.draws;
    assert(total == kDrawTotal);
    items.resize(kColumns, Item{0, items.front().path});
    for (const Item& item : items) (item.draws < kColumnDraws ? small : large).push_back(item);
    for (int j = 0; j < kColumns; ++j) {
      Column& column = columns_[first_column(s, kColumns) + j];
      if (small.empty()) {
        // What is left fills its columns exactly.
        assert(!large.empty() && large.back().draws == kColumnDraws);
        column = {std::numeric_limits<std::uint64_t>::max(), large.back().path, large.back().path};
        large.pop_back();
        continue;
      }
      assert(!large.empty());
      const Item low = small.back();
      small.pop_back();
      Item& high = large.back();
      const std::uint64_t threshold = j * kColumnDraws + low.draws;
      column = {low.draws == 0 ? 0 : first_word_at(threshold), low.path, high.path};
      high.draws -= kColumnDraws - low.draws;
      if (high.draws < kColumnDraws) {
        small.push_back(high);
        large.pop_back();
      }
    }
    assert(small.empty() && large.empty());
  }
  uses_.assign(paths_.size() * kLanes, 0);
  start_ = first_column(state_index(stari, 0), kColumns);
}

DirectEngine::DirectEngine(const AttemptTransitions& table, const RunTables& tables,
                           const RunTables& second, int stari, int starf)
    : DirectEngine(table, tables, stari, starf) {
  // Summed in the order the paths' own costs are, so that each column is
  // what an engine of its prices alone writes.
  for (const Steps& steps : steps_) {
    double cost = 0.0;
    for (int i = 0; i < steps.count; ++i) cost += second.price[steps.star[i]];
    second_cost_.push_back(cost);
  }
  has_second_ = true;
}

std::vector<DirectEngine::Way> DirectEngine::ways_from(TrialState state) const {
  std::vector<Way> ways;
  if (start_ == kDone) return ways;
  constexpr std::uint64_t kColumnDraws = kDrawTotal / kColumns;
  const auto add = [&](std::uint16_t p, std::uint64_t draws) {
    if (draws == 0) return;
    const int to = paths_[p].next == kDone ? kDoneState : paths_[p].next / kColumns;
    for (Way& way : ways) {
      if (way.to == to) {
        way.draws += draws;
        return;
      }
    }
    ways.push_back({to, draws});
  };
  const int s = state_index(state);
  if (columns_[first_column(s, kColumns)].above == kNoPath) return ways;
  for (int j = 0; j < kColumns; ++j) {
    const Column& column = columns_[first_column(s, kColumns) + j];
    // The draws of the column's words below first_above.
    const std::uint64_t begin = j * kColumnDraws;
    const std::uint64_t below =
        column.first_above == std::numeric_limits<std::uint64_t>::max() ? kColumnDraws
        : column.first_above == 0                                       ? 0
                                  : draw_of(column.first_above - 1) + 1 - begin;
    add(column.below, below);
    add(column.above, kColumnDraws - below);
  }
  return ways;
}
