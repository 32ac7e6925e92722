# What the benchmarks share; each sources it after `set -euo pipefail`.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Sets cli to the vorel-cli to measure, $1 or the one `make` builds, as a full path (the runs
# change directory).
find_cli() {
  cli=${1:-$here/build/cli/vorel-cli}
  [ -x "$cli" ] || { echo "vorel-cli not found at $cli (build it with 'make', or pass its path)" >&2; exit 1; }
  cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
}

now() { date +%s.%N; }

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Wall time of one run of the command in a subshell, in seconds, after the earlier runs' data
# reached the disk.
timed() {
  sync
  local start end
  start=$(now)
  ( "$@" ) > /dev/null
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
