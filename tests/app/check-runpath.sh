#!/usr/bin/env bash
# check-runpath.sh BIN: no program or library built into BIN has an empty
# RUNPATH or RPATH entry (the loader takes one as the current folder, so a
# library planted there would run in whoever starts the program), and the
# program's RUNPATH leads to the processor library and the media module.
set -euo pipefail
bin=$1
failures=0
for file in "$bin"/*; do
  [ -f "$file" ] && [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  while read -r path; do
    if [[ "$path" == "" || "$path" == :* || "$path" == *: || "$path" == *::* ]]; then
      echo "FAIL: $(basename "$file") has the search path '$path', with an empty entry" >&2
      failures=$((failures + 1))
    fi
  done < <(readelf -d "$file" | sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]$/\2/p')
done
runpath=$(readelf -d "$bin/quillvane" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
for library in libcpuinf32.so libqvmedia.so; do
  [ -e "${runpath/\$ORIGIN/$bin}/$library" ] || {
    echo "FAIL: quillvane's RUNPATH '$runpath' does not lead to $library" >&2
    failures=$((failures + 1))
  }
done
[ "$failures" -eq 0 ]
