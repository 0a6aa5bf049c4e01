#!/bin/bash
# Wall time of a whole run of NEW against OLD with hyperfine, on the inputs
# bench/instructions.sh counts: the median of each and the ratio NEW/OLD of
# the i-th runs' times (minimum, median, maximum). hyperfine alternates the
# two commands' warm-up and runs them back to back, so a shared machine's
# drift touches both:
#
#   bench/wall_times.sh NEW_BINARY OLD_BINARY
#
# Set RUNS for another number of runs of each (default 15). hyperfine is a
# Debian package; run as root, the script installs it where it is missing.
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 NEW_BINARY OLD_BINARY" >&2
  exit 2
fi
if ! command -v hyperfine >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hyperfine >/dev/null
  else
    echo "$0: hyperfine is needed: sudo apt-get install hyperfine" >&2
    exit 2
  fi
fi
command -v node >/dev/null || { echo "$0: node is needed to read hyperfine's results" >&2; exit 2; }
new=$1
old=$2
inputs=(
  "24 25 0" "23 25 0" "19 24 0" "20 25 0" "0 24 1" "2 24 1"
  "19 25 0" "0 25 1" "1 25 0" "19 25 2" "12 17 0" "12 13 0"
)
results=$(mktemp)
trap 'rm -f "$results"' EXIT
printf '%-12s %10s %10s  %s\n' input new old 'ratio min median max'
for input in "${inputs[@]}"; do
  read -r start target event <<<"$input"
  args="--level 150 --start $start --target $target --nojak 2.5 --event $event --seed 1"
  hyperfine -N --style none --warmup 1 --runs "${RUNS:-15}" --export-json "$results" \
    "$new $args" "$old $args" >/dev/null
  node -e '
    const [a, b] = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).results.map((r) => r.times);
    const median = (xs) => { const s = [...xs].sort((x, y) => x - y); const m = s.length >> 1;
      return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
    const ratios = a.map((t, i) => t / b[i]).sort((x, y) => x - y);
    const f = (x, d) => x.toFixed(d);
    console.log(`${process.argv[2].padEnd(12)} ${f(median(a), 3).padStart(9)}s ${f(median(b), 3).padStart(9)}s  ` +
      `${f(ratios[0], 2)} ${f(median(ratios), 2)} ${f(ratios[ratios.length - 1], 2)}`);
  ' "$results" "$start->$target e$event"
done
