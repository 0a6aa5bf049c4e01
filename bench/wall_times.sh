#!/bin/bash
# Wall time of a whole run of NEW against OLD, pair by pair (farm-bench), on
# the inputs bench/instructions.sh counts: the median of each and the ratio's
# minimum, median and maximum. Times on a shared machine wander; the pairing
# keeps the ratio meaningful:
#
#   bench/wall_times.sh NEW_BINARY OLD_BINARY
#
# Set RUNS for another number of pairs (default 15).
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 NEW_BINARY OLD_BINARY" >&2
  exit 2
fi
command -v farm-bench >/dev/null || { echo "$0: farm-bench is needed" >&2; exit 2; }
new=$1
old=$2
inputs=(
  "24 25 0" "23 25 0" "19 24 0" "20 25 0" "0 24 1" "2 24 1"
  "19 25 0" "0 25 1" "1 25 0" "19 25 2" "12 17 0" "12 13 0"
)
printf '%-12s %10s %10s  %s\n' input new old 'ratio min median max'
for input in "${inputs[@]}"; do
  read -r start target event <<<"$input"
  args="--level 150 --start $start --target $target --nojak 2.5 --event $event --seed 1"
  # shellcheck disable=SC2086 # the options are words
  out=$(farm-bench -n "${RUNS:-15}" --vs "$old $args" -- "$new" $args 2>&1)
  printf '%-12s %9ss %9ss  %s\n' "$start->$target e$event" \
    "$(awk '$1 == "A" && $2 == "wall" {print $5}' <<<"$out")" \
    "$(awk '$1 == "B" && $2 == "wall" {print $5}' <<<"$out")" \
    "$(awk '$1 == "A/B" && $2 == "wall" {print $3, $4, $5}' <<<"$out")"
done
