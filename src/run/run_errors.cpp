/*
 * Builds the Korean messages a run reports when it cannot start, each naming the count or rule at
 * fault and, where the user can act, the option to lower.
 */
#include "run/run_errors.h"

#include <cmath>

#include "sampling/tally.h"
#include "text/text_format.h"

std::string out_of_memory_message(std::size_t trials) {
  // Decimal megabytes, rounded up below so the need is never understated: 1,500,001 bytes shows as
  // 2MB.
  const double megabytes = static_cast<double>(trials) * sizeof(TrialRecord) / 1e6;
  return "메모리가 부족해 시뮬레이션을 시작하지 못했습니다: 시행 " + std::to_string(trials) +
         "회의 기록에 약 " + std::to_string(static_cast<long long>(std::ceil(megabytes))) +
         "MB가 필요합니다(시행 하나에 " + std::to_string(sizeof(TrialRecord)) +
         "바이트). --trials를 줄이세요.";
}

std::string out_of_threads_message(unsigned threads) {
  return "스레드를 " + std::to_string(threads) +
         "개 만들지 못해 시뮬레이션을 시작하지 못했습니다: --threads를 줄이세요.";
}

std::string too_many_attempts_message(double attempts_per_trial, std::size_t trials) {
  return formatted(
      "시행마다 평균 %.3g번 시도해야 해서 %zu번의 시행은 셀 수 없을 만큼 많습니다: --trials를 "
      "줄이세요.",
      attempts_per_trial, trials);
}

std::string bad_plan_message(const char* rule) {
  // The rule's name is inserted as given, in English, inside the Korean text.
  return std::string("프로그램 오류로 실행 계획이 맞지 않아 시뮬레이션을 시작하지 않았습니다(") +
         rule + ").";
}
