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

# The ratio a / b to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# "met" when the ratio $1 is at most the target $2, else "NOT met".
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "NOT met") }'; }

# The median of the timed runs of a side: median_of FUNCTION ROUNDS.
median_of() {
  local i out=()
  for ((i = 0; i < $2; i++)); do out+=("$(timed "$1")"); done
  printf '%s\n' "${out[@]}" | median
}

# Loop-mounted file systems for the benchmarks that need one (root only). loop_mount KIND SIZE DIR
# makes a sparse image of SIZE (truncate's units) beside DIR, formats it as KIND (ext4, xfs, or
# fusefat: FAT32 mounted through FUSE), and mounts it on DIR; loop_cleanup, run on exit, undoes
# every mount, throttle and loop device in reverse order.
loop_undo=()
loop_mount() {
  local kind=$1 size=$2 dir=$3 image=$3.img dev
  mkdir -p "$dir"
  truncate -s "$size" "$image"
  loop_undo+=("rm -f '$image'")
  case $kind in
    ext4) mkfs.ext4 -q -F "$image" ;;
    xfs) mkfs.xfs -q -f -m reflink=1 "$image" ;;
    fusefat)
      mkfs.vfat -F 32 "$image" > /dev/null
      fusefat -o rw+ "$image" "$dir" > /dev/null 2>&1
      loop_undo+=("fusermount -u '$dir' 2>/dev/null || umount -l '$dir'")
      return ;;
  esac
  dev=$(losetup -f --show "$image")
  loop_undo+=("losetup -d $dev")
  mount "$dev" "$dir"
  loop_undo+=("umount '$dir' 2>/dev/null || umount -l '$dir'")
  loop_device=$dev
}

# Limits writes to the loop device $1 to $2 bytes a second for every process, the kernel's
# writeback included: cgroup v2's io.max where the io controller is there, else cgroup v1's
# blkio.throttle.write_bps_device on the root group (which the flusher threads belong to).
# Sets throttle_how to what it used.
throttle_writes() {
  local majmin
  majmin=$(lsblk -dno MAJ:MIN "$1" | tr -d ' ')
  if [ -w /sys/fs/cgroup/io.max ] 2>/dev/null; then
    echo "$majmin wbps=$2" > /sys/fs/cgroup/io.max
    loop_undo+=("echo '$majmin wbps=max' > /sys/fs/cgroup/io.max")
    throttle_how="cgroup v2 io.max wbps=$2 on $1"
  elif [ -w /sys/fs/cgroup/blkio/blkio.throttle.write_bps_device ]; then
    echo "$majmin $2" > /sys/fs/cgroup/blkio/blkio.throttle.write_bps_device
    loop_undo+=("echo '$majmin 0' > /sys/fs/cgroup/blkio/blkio.throttle.write_bps_device")
    throttle_how="cgroup v1 blkio.throttle.write_bps_device $2 on $1 (root group)"
  else
    echo "no way to throttle writes here (neither cgroup v2 io.max nor cgroup v1 blkio)" >&2
    return 1
  fi
}

loop_cleanup() {
  local i
  for ((i = ${#loop_undo[@]} - 1; i >= 0; i--)); do eval "${loop_undo[i]}" || true; done
  loop_undo=()
}

# The times of vorel-cli's progress line: runs "$@" (a vorel-cli command with --progress) and
# prints the seconds from its start to the first redraw that shows 100 %, and to its exit. Each
# redraw ends in the erase-to-end-of-line sequence; perl stamps each one as it arrives.
progress_times() {
  local log start
  log=$(mktemp)
  start=$(now)
  { "$@" 2>&1 > /dev/null; printf ' exit\033[K'; } |
    perl -MTime::HiRes=time -e '$| = 1; $/ = "\e[K"; while (<STDIN>) { s/[\r\e]|\[K//g; printf "%.3f %s\n", time, $_ }' > "$log"
  awk -v s="$start" '/ 100%/ && !t { t = $1 } / exit$/ { e = $1 } END { printf "%.2f %.2f\n", (t ? t - s : -1), e - s }' "$log"
  rm -f "$log"
}
