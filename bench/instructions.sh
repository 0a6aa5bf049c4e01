#!/bin/bash
# Instructions a whole run of each build executes (valgrind's callgrind, all
# threads together), on the inputs that take longest and two short ones, and
# each build's count as a ratio to the first one's. Counts repeat from run to
# run where times on a shared machine do not:
#
#   bench/instructions.sh OLD_BINARY NEW_BINARY [MORE_BINARIES...]
#
# Set TRIALS to run fewer trials than the default 100,000 (faster, and the
# fixed start-up cost weighs more).
set -eu
if [ $# -lt 1 ]; then
  echo "usage: $0 BINARY [BINARY...]" >&2
  exit 2
fi
command -v valgrind >/dev/null || { echo "$0: valgrind is needed" >&2; exit 2; }
trials=${TRIALS:+--trials $TRIALS}

# start target event [more options]
inputs=(
  "24 25 0" "23 25 0" "19 24 0" "20 25 0" "0 24 1" "2 24 1"
  "19 25 0" "0 25 1" "1 25 0" "19 25 2"
  "12 17 0" "12 13 0" "12 17 0 --compare" "24 25 0 --compare"
)

count() {
  # shellcheck disable=SC2086 # the options are words
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}

printf '%-22s' input
for b in "$@"; do printf ' %16s' "$(basename "$b")"; done
echo
for input in "${inputs[@]}"; do
  read -r start target event more <<<"$input"
  printf '%-22s' "$start->$target e$event ${more:-}"
  first=
  for b in "$@"; do
    # shellcheck disable=SC2086
    n=$(count "$b" --level 150 --start "$start" --target "$target" --nojak 2.5 \
      --event "$event" --seed 1 $trials ${more:-})
    if [ -z "$first" ]; then
      first=$n
      printf ' %16s' "$n"
    else
      printf ' %9s %5.3fx' "$n" "$(echo "$n / $first" | bc -l)"
    fi
  done
  echo
done
