#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for SECONDS, then minimises what it found
# into the saved corpus fuzz/corpus/NAME. Crashes, hangs and oversized allocations are kept in
# build/fuzz/artifacts/NAME.
# Usage: scripts/fuzz.sh SECONDS [NAME...]   (names: bmp ase meshRecord meshCache level console;
# all if none)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || ! "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [bmp|ase|meshRecord|meshCache|level|console]..." >&2
  exit 2
fi
seconds=$1
shift
names=("$@")
[[ ${#names[@]} -eq 0 ]] && names=(bmp ase meshRecord meshCache level console)

scripts/install-deps.sh --fuzz
build=$PWD/build/fuzz
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOBBS_FUZZ=ON >/dev/null
targets=(game_data fuzz_mkseeds)
for n in "${names[@]}"; do targets+=("fuzz_$n"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

game=$build/game
# Seeds: the hand-made cases and the generated game data that the reader meets in the game.
seed_dir() {
  local n=$1 dir=$build/seeds/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  cp fuzz/seeds/"$n"/* "$dir"/ 2>/dev/null || true
  case $n in
    bmp) cp "$game"/textures/*.bmp "$game"/graphics/*.bmp "$game"/maps/*.bmp "$dir"/ ;;
    ase) cp "$game"/models/*.ASE "$dir"/ ;;
    meshRecord) "$build"/fuzz/fuzz_mkseeds "$dir" "$game"/models/*.ASE fuzz/seeds/ase/*.ASE >/dev/null ;;
    meshCache) (cd "$game" && "$build"/fuzz/fuzz_mkseeds --caches "$dir" 2>/dev/null) ;;
    level) cp "$game"/maps/*.bmp "$dir"/ ;;
  esac
  echo "$dir"
}

# Largest input of each harness: the game's pictures and models are cut to this size.
max_len() {
  case $1 in
    console) echo 1024 ;;
    ase) echo 32768 ;;
    *) echo 65536 ;;
  esac
}

# The GL harnesses keep one context (and two of them one game) from input to input, so memory
# held between inputs is by design; their leaks are checked at exit by the replayers and the soak.
leak_check() {
  case $1 in
    meshRecord|level|console) echo 0 ;;
    *) echo 1 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=dummy
run=()
if [[ -z "${DISPLAY:-}" ]]; then
  run=(xvfb-run -a -s "-screen 0 640x480x24")
fi

for n in "${names[@]}"; do
  seeds=$(seed_dir "$n")
  work=$build/work/$n
  saved=$PWD/fuzz/corpus/$n
  artifacts=$build/artifacts/$n
  mkdir -p "$work" "$saved" "$artifacts"
  log=$build/fuzz-$n.log
  : >"$log"
  # The harnesses' private folders: one that stops at a finding cannot remove its own.
  export TMPDIR=$build/tmp/$n
  rm -rf "$TMPDIR"
  mkdir -p "$TMPDIR"
  echo "== $n: $seconds s (log $log)"
  # A hang is an input over 1 s; an allocation over 1 GB is a finding too. The game's logging is
  # closed off (-close_fd_mask=3); libFuzzer and the sanitizers still report. libFuzzer stops at a
  # finding, so it is started again with what is left of the time.
  start=$(date +%s)
  execs=0
  while :; do
    left=$((seconds - ($(date +%s) - start)))
    [[ $left -le 0 ]] && break
    status=0
    before=$(wc -l <"$log")
    "${run[@]}" "$build/fuzz/fuzz_$n" "$work" "$saved" "$seeds" \
      -max_total_time="$left" -timeout=1 -malloc_limit_mb=1024 -rss_limit_mb=2048 \
      -max_len="$(max_len "$n")" -detect_leaks="$(leak_check "$n")" -close_fd_mask=3 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" >>"$log" 2>&1 || status=$?
    # Executions of this run: its final count, or its last progress line when it stopped early.
    runs=$(tail -n +$((before + 1)) "$log" |
           grep -oE "^stat::number_of_executed_units: *[0-9]+|^#[0-9]+" | tail -n 1 |
           grep -oE "[0-9]+$" || true)
    execs=$((execs + ${runs:-0}))
    [[ $status -eq 0 ]] && break
    echo "   finding (exit $status) after $(($(date +%s) - start)) s; going on" >&2
  done
  echo "   executions: $execs"
  # Each finding again on its own. Crashes must crash again. A timeout is timed in CPU seconds
  # over three runs after a warm-up input (the first input of a process builds fonts and glyph
  # sheets), since the wall clock of a loaded machine says little.
  warm=$(find "$seeds" -type f | sort | head -n 1)
  cpu() { /usr/bin/time -f "%U %S" "${run[@]}" "$build/fuzz/fuzz_$n" -timeout=0 \
            -detect_leaks=0 "$@" 2>&1 >/dev/null | tail -n 1 | awk '{print $1 + $2}'; }
  for a in "$artifacts"/*; do
    [[ -f "$a" && "$a" != *.log ]] || continue
    if [[ $(basename "$a") == timeout-* ]]; then
      base=$(cpu "$warm")
      three=$(cpu "$warm" "$a" "$a" "$a")
      echo "   $a: $(awk -v a="$three" -v b="$base" 'BEGIN { printf "%.2f", (a - b) / 3 }') s of CPU per run"
    elif "${run[@]}" "$build/fuzz/fuzz_$n" -timeout=1 -malloc_limit_mb=1024 -rss_limit_mb=2048 \
           -detect_leaks="$(leak_check "$n")" "$a" >"$a.replay.log" 2>&1; then
      echo "   $a: does not reproduce on its own"
    else
      echo "   $a: REPRODUCES (see $a.replay.log)" >&2
    fi
  done
  # Minimise everything into a fresh saved corpus: the smallest inputs that keep every edge
  # covered (hit counts are left out, so the saved corpus stays small).
  merged=$build/merged/$n
  rm -rf "$merged"
  mkdir -p "$merged"
  "${run[@]}" "$build/fuzz/fuzz_$n" -merge=1 -use_counters=0 -timeout=5 -max_len="$(max_len "$n")" \
    -close_fd_mask=3 "$merged" "$saved" "$work" >"$build/merge-$n.log" 2>&1
  rm -rf "$saved"
  mv "$merged" "$saved"
  echo "   corpus: $(ls "$saved" | wc -l) files, $(du -sk "$saved" | cut -f1) KB"
  rm -rf "$TMPDIR"
done
