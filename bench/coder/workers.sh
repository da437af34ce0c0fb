#!/usr/bin/env bash
# bench/coder/workers.sh [BUILD] [ROUNDS]: the encoder's wall and processor
# time (user + sys, whole process) by worker count on a 32 MB tar of
# /usr/include, beside gzip -6, the coders taking turns; then qvk -c against
# the calling thread alone with one busy loop per processor (each loop ends by
# itself after at most ten minutes, and when the script ends); then a tar of
# text followed by binaries, with and without sharing the trees out again.
# Beside the text corpus's coders, four one-thread runs at once show what the
# machine alone adds to each busy thread's processor time.
# Medians of ROUNDS runs (default 5). BUILD (default: build) must hold bin/qvk and
# bin/qvk-encoder. Every coded file is compared with the one-thread one.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-5}
qvk=$build/bin/qvk
encoder=$build/bin/qvk-encoder
for program in "$qvk" "$encoder" /usr/bin/time gzip tar timeout; do
  command -v "$program" >/dev/null \
    || { echo "workers.sh: $program is missing (build qvk and qvk-encoder; bash scripts/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d)
loops=()
stopLoops() { [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true; loops=(); }
trap 'stopLoops; rm -rf "$work"' EXIT
MB=$((1024 * 1024))
tar -cf - --sort=name -C /usr include 2>/dev/null | head -c $((32 * MB)) > "$work/text" || true
find /usr/lib /lib -name '*.so*' -type f 2>/dev/null | LC_ALL=C sort | xargs cat 2>/dev/null \
  | head -c $((16 * MB)) > "$work/binary" || true
{ head -c $((16 * MB)) "$work/text"; cat "$work/binary"; } > "$work/mixed"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# timed NAME INPUT COMMAND...: runs COMMAND < INPUT into $work/out$NAME, its
# times (wall, user, sys) into $work/time$NAME.
timed() {
  local name=$1 input=$2
  shift 2
  /usr/bin/time -f "%e %U %S" -o "$work/time$name" "$@" < "$input" > "$work/out$name" 2>/dev/null
}

# takeTimes NAME...: RUN_WALL, the longest wall time of the runs NAME..., and
# RUN_CPU, the mean of their processor times (user + sys), seconds.
takeTimes() {
  read -r RUN_WALL RUN_CPU < <(for name in "$@"; do tail -1 "$work/time$name"; done \
    | awk '$1 > wall { wall = $1 } { cpu += $2 + $3 } END { printf "%.2f %.2f\n", wall, cpu / NR }')
}

# checkOutput NAME REFERENCE WHAT: where REFERENCE names a file that is not
# empty, $work/out$NAME must equal it.
checkOutput() {
  [ -z "$2" ] || [ ! -s "$2" ] || cmp -s "$work/out$1" "$2" || { echo "workers.sh: $3 coded differently" >&2; exit 1; }
}

# runOnce INPUT REFERENCE COMMAND...: runs COMMAND < INPUT into $work/out;
# sets RUN_WALL and RUN_CPU; the output must equal REFERENCE (see checkOutput).
runOnce() {
  local input=$1 reference=$2
  shift 2
  timed "" "$input" "$@"
  takeTimes ""
  checkOutput "" "$reference" "$*"
}

# runAtOnce N INPUT REFERENCE: N one-thread runs side by side; sets RUN_WALL
# (the last to end) and RUN_CPU (the mean of theirs); each output must equal
# REFERENCE.
runAtOnce() {
  local n=$1 input=$2 reference=$3 i pids=() names=()
  for ((i = 0; i < n; i++)); do
    timed ".$i" "$input" "$encoder" 0 &
    pids+=($!)
    names+=(".$i")
  done
  wait "${pids[@]}"
  for name in "${names[@]}"; do checkOutput "$name" "$reference" "a one-thread run beside others"; done
  takeTimes "${names[@]}"
}

# measure INPUT COMMAND...: runs COMMAND < INPUT ROUNDS times; sets WALL and
# CPU (medians, seconds) and checks the output against $work/reference.
measure() {
  local input=$1
  shift
  : > "$work/times"
  for ((round = 0; round < rounds; round++)); do
    runOnce "$input" "$work/reference" "$@"
    echo "$RUN_WALL $RUN_CPU" >> "$work/times"
  done
  WALL=$(awk '{ print $1 }' "$work/times" | median)
  CPU=$(awk '{ print $2 }' "$work/times" | median)
}

row() { printf '%-28s %8s %8s %10s\n' "$1" "$2" "$3" "$4"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The text corpus's coders take turns, a run of each per round, so that all
# of them see the machine as it is in that round (its speed moves from one
# minute to the next); each processor time is also set against the same
# round's one-thread run, which comes first. The others' order turns round by
# round: on this machine a run with workers straight after the one-thread run
# is slower than the ones after it.
# Among them, as many one-thread runs side by side as the automatic choice
# has workers: what that many busy threads cost each here, beyond one alone,
# with nothing passing between them. That much of the workers' processor time
# is the machine's, not the sharing's.
counts=(0 1 2 3 4 5 6 8)
atOnce=4
names=("qvk-encoder 0 (one thread)")
for workers in "${counts[@]:1}"; do names+=("qvk-encoder $workers"); done
names+=("qvk -c (automatic)" "gzip -6 -c" "$atOnce one-thread runs at once")
# commandOf C: the C-th coder's command line, into `command` (all but the
# runs at once, the last).
commandOf() {
  if (($1 < ${#counts[@]})); then
    command=("$encoder" "${counts[$1]}")
  elif (($1 == ${#counts[@]})); then
    command=("$qvk" -c)
  else
    command=(gzip -6 -c)
  fi
}
atOnceCoder=$((${#names[@]} - 1))
echo "text corpus (32 MB), medians of $rounds rounds, the coders taking turns"
row "coder" "wall s" "cpu s" "cpu / one"
for ((c = 0; c < ${#names[@]}; c++)); do : > "$work/times.$c"; done
for ((round = 0; round < rounds; round++)); do
  for ((turn = 0; turn < ${#names[@]}; turn++)); do
    c=$(( turn == 0 ? 0 : 1 + (turn - 1 + round) % (${#names[@]} - 1) ))
    if ((c == atOnceCoder)); then
      runAtOnce "$atOnce" "$work/text" "$work/reference"
    else
      commandOf "$c"
      # gzip's output is its own; every other is the one thread's.
      reference=$work/reference
      [ "${command[0]}" != gzip ] || reference=
      runOnce "$work/text" "$reference" "${command[@]}"
    fi
    [ "$c" -ne 0 ] || { oneCpu=$RUN_CPU; cp "$work/out" "$work/reference"; }
    echo "$RUN_WALL $RUN_CPU $(ratio "$RUN_CPU" "$oneCpu")" >> "$work/times.$c"
  done
done
for ((c = 0; c < ${#names[@]}; c++)); do
  row "${names[c]}" "$(awk '{ print $1 }' "$work/times.$c" | median)" "$(awk '{ print $2 }' "$work/times.$c" | median)" \
    "$(awk '{ print $3 }' "$work/times.$c" | median)"
done
oneWall=$(awk '{ print $1 }' "$work/times.0" | median)
# The same many workers against the runs at once, round by round.
for ((c = 0; c < ${#counts[@]}; c++)); do
  if ((counts[c] == atOnce)); then
    against=$(paste -d ' ' "$work/times.$c" "$work/times.$atOnceCoder" \
      | awk '{ printf "%.2f\n", $2 / $5 }' | median)
    echo "qvk-encoder $atOnce against each of $atOnce one-thread runs at once, processor time: ${against}x"
  fi
done

echo
echo "text corpus with one busy loop on each of $(nproc) processors"
for ((i = 0; i < $(nproc); i++)); do
  timeout 600 sh -c 'while :; do :; done' &
  loops+=($!)
done
sleep 1
: > "$work/alone" ; : > "$work/shared"
for ((round = 0; round < rounds; round++)); do
  # Side by side, one after the other, so that both see the same load; the
  # coded file is the one the quiet machine's one thread made.
  runOnce "$work/text" "$work/reference" "$encoder" 0
  echo "$RUN_WALL $RUN_CPU" >> "$work/alone"
  runOnce "$work/text" "$work/reference" "$qvk" -c
  echo "$RUN_WALL $RUN_CPU" >> "$work/shared"
done
stopLoops
aloneWall=$(awk '{ print $1 }' "$work/alone" | median)
sharedWall=$(awk '{ print $1 }' "$work/shared" | median)
row "coder" "wall s" "cpu s" "wall / one"
row "qvk-encoder 0 (one thread)" "$aloneWall" "$(awk '{ print $2 }' "$work/alone" | median)" "1.00"
row "qvk -c (automatic)" "$sharedWall" "$(awk '{ print $2 }' "$work/shared" | median)" \
  "$(ratio "$sharedWall" "$aloneWall")"

echo
echo "16 MB of the text corpus followed by 16 MB of shared libraries"
row "coder" "wall s" "cpu s" "cpu / one"
: > "$work/reference"
measure "$work/mixed" "$encoder" 0
cp "$work/out" "$work/reference"
mixedCpu=$CPU
row "qvk-encoder 0 (one thread)" "$WALL" "$CPU" "1.00"
measure "$work/mixed" "$encoder" -1 once
row "automatic, shared out once" "$WALL" "$CPU" "$(ratio "$CPU" "$mixedCpu")"
measure "$work/mixed" "$encoder" -1
row "automatic, shared out again" "$WALL" "$CPU" "$(ratio "$CPU" "$mixedCpu")"
echo
echo "one thread on the text corpus: $oneWall s; targets: qvk -c no slower than gzip -6, its processor time" \
  "at most 1.5x one thread's, under load at most 1.2x one thread's wall time"
