// A draw source for the attempt rule that hands out a fixed list of
// percentage draws and counts how many were taken.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

class ScriptedDraws {
 public:
  explicit ScriptedDraws(std::vector<int> draws) : draws_(std::move(draws)) {}
  int operator()() {
    if (taken_ >= draws_.size()) {
      ADD_FAILURE() << "more draws taken than scripted";
      return 99;
    }
    return draws_[taken_++];
  }
  std::size_t taken() const { return taken_; }

 private:
  std::vector<int> draws_;
  std::size_t taken_ = 0;
};
