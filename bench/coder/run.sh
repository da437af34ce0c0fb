#!/usr/bin/env bash
# bench/coder/run.sh [BUILD] [ROUNDS]: qvk against gzip -6, gzip -1 and the
# baseline transcription (qvk-baseline) on three corpora built in a temporary
# folder: a 32 MB tar of /usr/include, 16 MB of the machine's shared libraries
# and 16 MB of random bytes. Prints MB/s (best of ROUNDS, default 3), the
# coding's processor time (user + sys) in the best round, the coded size in %
# of the source, the peak resident memory and the ratios the
# targets are stated in. BUILD (default: build) must hold bin/qvk and
# bin/qvk-baseline. It also checks that every coded file restores and that
# qvk's coded bytes are the baseline's.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-3}
qvk=$build/bin/qvk
baseline=$build/bin/qvk-baseline
for program in "$qvk" "$baseline" /usr/bin/time gzip tar; do
  command -v "$program" >/dev/null || { echo "run.sh: $program is missing (build qvk and qvk-baseline; bash scripts/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
MB=$((1024 * 1024))

# The corpora, each cut to its size.
tar -cf - --sort=name -C /usr include 2>/dev/null | head -c $((32 * MB)) > "$work/text" || true
find /usr/lib /lib -name '*.so*' -type f 2>/dev/null | LC_ALL=C sort | xargs cat 2>/dev/null \
  | head -c $((16 * MB)) > "$work/binary" || true
head -c $((16 * MB)) /dev/urandom > "$work/random"
for corpus in text binary random; do
  [ "$(stat -c %s "$work/$corpus")" -gt 0 ] || { echo "run.sh: could not build the $corpus corpus" >&2; exit 1; }
done

now() { date +%s.%N; }

# measure INPUT OUTPUT COMMAND...: runs COMMAND < INPUT > OUTPUT ROUNDS
# times; sets SECONDS_BEST, CPU_BEST (user + sys of that round) and RSS_KB
# (the largest peak resident size seen).
measure() {
  local input=$1 output=$2
  shift 2
  SECONDS_BEST=""
  CPU_BEST=""
  RSS_KB=0
  for ((round = 0; round < rounds; round++)); do
    local start end seconds rss cpu
    start=$(now)
    /usr/bin/time -f '%M %U %S' -o "$work/rss" "$@" < "$input" > "$output"
    end=$(now)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    read -r rss user system < <(tail -1 "$work/rss")
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    [ "$rss" -gt "$RSS_KB" ] && RSS_KB=$rss
    if [ -z "$SECONDS_BEST" ] || awk -v a="$seconds" -v b="$SECONDS_BEST" 'BEGIN { exit !(a < b) }'; then
      SECONDS_BEST=$seconds
      CPU_BEST=$cpu
    fi
  done
}

mbps() { awk -v n="$1" -v s="$2" -v mb=$MB 'BEGIN { printf "%.1f", n / mb / s }'; }

declare -A speed
printf '%-7s %-12s %10s %10s %10s %9s %9s %9s\n' corpus coder "enc MB/s" "enc cpu s" "dec MB/s" "coded %" "enc RSS" "dec RSS"
for corpus in text binary random; do
  source=$work/$corpus
  size=$(stat -c %s "$source")
  for coder in qvk qvk-baseline "gzip -6" "gzip -1"; do
    case $coder in
      qvk) encode=("$qvk" -c); decode=("$qvk" -dc) ;;
      qvk-baseline) encode=("$baseline"); decode=("$baseline" -d) ;;
      "gzip -6") encode=(gzip -6 -c); decode=(gzip -dc) ;;
      "gzip -1") encode=(gzip -1 -c); decode=(gzip -dc) ;;
    esac
    coded=$work/$corpus.${coder// /}.qvk
    measure "$source" "$coded" "${encode[@]}"
    encodeSeconds=$SECONDS_BEST encodeCpu=$CPU_BEST encodeRss=$RSS_KB
    measure "$coded" "$work/restored" "${decode[@]}"
    decodeSeconds=$SECONDS_BEST decodeRss=$RSS_KB
    cmp -s "$source" "$work/restored" || { echo "run.sh: $coder did not restore $corpus" >&2; exit 1; }
    codedSize=$(stat -c %s "$coded")
    speed[$corpus,$coder,enc]=$(mbps "$size" "$encodeSeconds")
    speed[$corpus,$coder,dec]=$(mbps "$size" "$decodeSeconds")
    printf '%-7s %-12s %10s %10s %10s %9s %6s KB %6s KB\n' "$corpus" "$coder" "${speed[$corpus,$coder,enc]}" \
      "$encodeCpu" "${speed[$corpus,$coder,dec]}" "$(awk -v c="$codedSize" -v n="$size" 'BEGIN { printf "%.1f", 100 * c / n }')" "$encodeRss" "$decodeRss"
  done
  cmp -s "$work/$corpus.qvk.qvk" "$work/$corpus.qvk-baseline.qvk" \
    || { echo "run.sh: qvk's coded $corpus differs from the baseline's" >&2; exit 1; }
  rm -f "$work"/$corpus.*.qvk
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo
echo "text corpus: qvk encoding ${speed[text,qvk,enc]} MB/s = $(ratio "${speed[text,qvk,enc]}" "${speed[text,qvk-baseline,enc]}")x the baseline (target >= 3x)," \
  "$(ratio "${speed[text,qvk,enc]}" "${speed[text,gzip -6,enc]}")x gzip -6 (aim 1x)"
echo "text corpus: qvk decoding ${speed[text,qvk,dec]} MB/s = $(ratio "${speed[text,qvk,dec]}" "${speed[text,gzip -6,dec]}")x gzip -d (target >= 2x)"
echo "coded bytes of qvk and the baseline identical on every corpus; resident memory target < 4096 KB"
