#!/bin/sh
# Records what a build of the program prints for a fixed set of seeded runs,
# one file per run, so that two builds can be compared byte for byte:
#
#   bench/seeded_outputs.sh OLD_BINARY /tmp/old [OLD_PAGE_DRIVER]
#   bench/seeded_outputs.sh build/enhsim /tmp/new [NEW_PAGE_DRIVER]
#   diff -r /tmp/old /tmp/new
#
# The runs cover both engines, every event, shallow and deep inputs, the
# fixed settings' extremes, small and partial batches and every figure the
# program derives from the records (text, JSON and the chart). A page
# driver, when given, is a program that takes the console's arguments and
# prints everything the page's entry returns for them; its output joins the
# record as NAME.page.
set -eu
if [ $# -ne 2 ] && [ $# -ne 3 ]; then
  echo "usage: $0 BINARY OUTPUT_FOLDER [PAGE_DRIVER]" >&2
  exit 2
fi
binary=$1
out=$2
page=${3:-}
mkdir -p "$out"

# start target event [more options]
inputs='
12 13 0
12 17 0
12 17 1
0 12 0
10 16 3
0 17 3
5 16 2
12 22 0
15 23 2
19 24 0
20 25 0
23 25 0
24 25 0
0 24 1
2 24 1
12 25 3
22 23 0 --stc 0
12 17 0 --stc 0 --mvp 0
12 17 0 --stc 37 --pcbang 4
0 25 2 --stc 99
12 20 1 --mvp 70 --pcbang 0
12 17 0 --trials 1
12 17 0 --trials 1500 --threads 1
24 25 0 --trials 3000 --threads 1
18 23 0 --seed 987654321
'

all='--json --exact --breakdown --histogram --budget 10 --compare'
echo "$inputs" | while read -r start target event more; do
  [ -n "$start" ] || continue
  name=$(echo "$start-$target-$event $more" | tr -s ' -' '_' | sed 's/_$//')
  set -- --level 150 --start "$start" --target "$target" --nojak 2.5 --event "$event" --seed 1
  # shellcheck disable=SC2086 # the extra options are words
  "$binary" "$@" $more > "$out/$name.txt"
  # shellcheck disable=SC2086
  "$binary" "$@" $more $all > "$out/$name.json"
  # shellcheck disable=SC2086
  "$binary" "$@" $more --exact --breakdown --histogram --budget 10 --compare \
    --plot "$out/$name.svg" > "$out/$name.all.txt"
  # shellcheck disable=SC2086
  "$binary" "$@" $more --ladder --spares 2 --breakdown > "$out/$name.ladder.txt"
  # shellcheck disable=SC2086
  "$binary" "$@" $more --ladder --spares 2 --compare --json > "$out/$name.ladder.json"
  if [ -n "$page" ]; then
    # shellcheck disable=SC2086
    "$page" "$@" $more --exact --breakdown --histogram --budget 10 --spares 1 --compare \
      > "$out/$name.page"
  fi
done
