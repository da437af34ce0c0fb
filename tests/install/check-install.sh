#!/usr/bin/env bash
# check-install.sh BUILD LOOKUPS BINDIR PRIVATE_LIBDIR DATADIR MANDIR
# Installs BUILD into two scratch prefixes with `cmake --install` and checks
# each from outside: exactly the expected files, a valid desktop entry that
# claims no file types, the coded-file type with its icon, the program's
# library and help file found where it looks (LOOKUPS, copied beside the
# program, looks them up the same way), a working qvk; then moves the first
# prefix elsewhere and checks that it still works. Directory arguments are
# relative to the prefix, as configured.
set -euo pipefail
usage="usage: check-install.sh BUILD LOOKUPS BINDIR PRIVATE_LIBDIR DATADIR MANDIR"
build=${1:?$usage}
lookups=${2:?$usage}
bindir=${3:?$usage}
libdir=${4:?$usage}
datadir=${5:?$usage}
mandir=${6:?$usage}

# Whatever is found must be found without help.
unset LD_LIBRARY_PATH
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for tool in readelf desktop-file-validate update-mime-database; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (bash scripts/install-deps)" >&2; exit 1; }
done

sizes="16 32 48 64 128 256"
coded_type=application/x-quillvane-coded
coded_icon=application-x-quillvane-coded

expected_files() {
  {
    echo "$bindir/quillvane"
    echo "$bindir/qvk"
    echo "$libdir/libcpuinf32.so"
    echo "$libdir/libqvmedia.so"
    echo "$datadir/quillvane/codedec.hlp"
    echo "$datadir/applications/quillvane.desktop"
    echo "$datadir/mime/packages/quillvane.xml"
    echo "$mandir/man1/qvk.1.gz"
    for s in $sizes; do
      echo "$datadir/icons/hicolor/${s}x$s/apps/quillvane.png"
      echo "$datadir/icons/hicolor/${s}x$s/mimetypes/$coded_icon.png"
    done
  } | LC_ALL=C sort
}

# The width and height a PNG file states, as "W H".
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "not a PNG"; return; }
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}

runpath_of() { readelf -d "$1" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p'; }

install_into() {
  if ! cmake --install "$build" --prefix "$1" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    fail "cmake --install into $1"
    return 1
  fi
}

check_files() {
  local prefix=$1
  (cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort) >"$scratch/found"
  expected_files >"$scratch/expected"
  diff -u "$scratch/expected" "$scratch/found" >&2 || fail "$prefix: the installed files are not the expected ones (- missing, + extra)"

  [ -s "$prefix/$datadir/quillvane/codedec.hlp" ] || fail "codedec.hlp is empty"
  local s
  for s in $sizes; do
    for icon in "apps/quillvane.png" "mimetypes/$coded_icon.png"; do
      local file="$prefix/$datadir/icons/hicolor/${s}x$s/$icon"
      [ -f "$file" ] || continue
      [ "$(png_size "$file")" = "$s $s" ] || fail "$file is $(png_size "$file"), not $s x $s"
    done
  done

  local man="$prefix/$mandir/man1/qvk.1.gz"
  gzip -dc "$man" 2>/dev/null | grep -qiE '^\.TH +"?qvk"? +"?1' || fail "$man has no '.TH qvk 1' header"
}

check_desktop_entry() {
  local prefix=$1
  local entry="$prefix/$datadir/applications/quillvane.desktop"
  [ -f "$entry" ] || return 0
  desktop-file-validate "$entry" >"$scratch/validate.log" 2>&1 || { cat "$scratch/validate.log" >&2; fail "desktop-file-validate $entry"; }
  grep -q '^MimeType=' "$entry" && fail "$entry claims file types, but the window reads no command line"
  grep -qx 'Type=Application' "$entry" || fail "$entry is not an application entry"
  local exec icon
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/$bindir/$exec" ] || fail "$entry starts '$exec', which is not installed in $bindir"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$prefix/$datadir/icons/hicolor/48x48/apps/$icon.png" ] || fail "$entry names icon '$icon', which is not installed"
}

check_coded_type() {
  local prefix=$1
  local mime="$prefix/$datadir/mime"
  [ -f "$mime/packages/quillvane.xml" ] || return 0
  # The shared-mime-info tool is the judge of the file; it builds its caches
  # beside it, in the scratch prefix (which it warns about unless the prefix
  # is one the desktop searches).
  XDG_DATA_DIRS="$prefix/$datadir" update-mime-database "$mime" >"$scratch/mime.log" 2>&1 || { cat "$scratch/mime.log" >&2; fail "update-mime-database $mime"; return; }
  [ ! -s "$scratch/mime.log" ] || { cat "$scratch/mime.log" >&2; fail "update-mime-database complained about quillvane.xml"; }
  [ -f "$mime/$coded_type.xml" ] || fail "no type $coded_type after update-mime-database"
  grep -q ":$coded_type:\*\.qvk\$" "$mime/globs2" || fail "*.qvk is not bound to $coded_type"
  grep -qx "$coded_type:$coded_icon" "$mime/icons" || fail "$coded_type does not name the icon $coded_icon"
}

# What the program itself looks up, seen from its installed place.
check_lookups() {
  local prefix=$1
  local program="$prefix/$bindir/quillvane" library="$prefix/$libdir/libcpuinf32.so"
  local runpath
  runpath=$(runpath_of "$program")
  case "$runpath" in
    '$ORIGIN'/*) ;;
    *) fail "$program: RUNPATH '$runpath' is not relative to the program"; return ;;
  esac
  [ "$(realpath -m "$prefix/$bindir/${runpath#\$ORIGIN/}")" = "$(realpath "$prefix/$libdir")" ] ||
    fail "$program: RUNPATH '$runpath' is not the private library folder $libdir"
  [ "$(runpath_of "$lookups")" = "$runpath" ] || fail "$lookups does not carry the program's RUNPATH '$runpath'"
  if LC_ALL=C ldd "$program" | grep 'not found' >&2; then
    fail "$program needs libraries that are not found"
  fi

  cp "$lookups" "$prefix/$bindir/installed-lookups"
  local output
  if output=$("$prefix/$bindir/installed-lookups" 2>"$scratch/lookups.log"); then
    local loaded media help
    loaded=$(sed -n 's/^library \(.*\) [0-9]*$/\1/p' <<<"$output")
    media=$(sed -n 's/^media //p' <<<"$output")
    help=$(sed -n 's/^help //p' <<<"$output")
    [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$library")" ] ||
      fail "the program loads the processor library from '$loaded', not $library"
    [ -n "$media" ] && [ "$(realpath "$media")" = "$(realpath "$prefix/$libdir/libqvmedia.so")" ] ||
      fail "the program loads the media module from '$media', not $libdir/libqvmedia.so"
    [ -n "$help" ] && [ "$(realpath "$help")" = "$(realpath "$prefix/$datadir/quillvane/codedec.hlp")" ] ||
      fail "the program finds its help file at '$help', not in $datadir/quillvane"
  else
    cat "$scratch/lookups.log" >&2
    fail "the installed program cannot load its processor library or media module"
  fi
  rm -f "$prefix/$bindir/installed-lookups"
}

# Every installed program or library names only relative folders: nothing of
# the build or source tree.
check_no_build_paths() {
  local prefix=$1 file runpath
  for file in "$prefix/$bindir/quillvane" "$prefix/$bindir/qvk" "$prefix/$libdir/libcpuinf32.so" \
      "$prefix/$libdir/libqvmedia.so"; do
    [ -f "$file" ] || continue
    runpath=$(runpath_of "$file")
    case ":$runpath:" in
      *:/*) fail "$file: RUNPATH '$runpath' names an absolute folder" ;;
    esac
  done
}

check_qvk() {
  local prefix=$1
  local qvk="$prefix/$bindir/qvk" work="$scratch/qvk"
  rm -rf "$work" && mkdir -p "$work"
  { head -c 70000 /dev/urandom; for i in $(seq 2000); do echo "line $i of a file that repeats itself"; done; } >"$work/sample"
  cp "$work/sample" "$work/original"
  "$qvk" --version >/dev/null || fail "$qvk --version"
  if "$qvk" "$work/sample" && [ ! -e "$work/sample" ] && [ -s "$work/sample.qvk" ] &&
     "$qvk" -d "$work/sample.qvk" && [ ! -e "$work/sample.qvk" ]; then
    cmp -s "$work/original" "$work/sample" || fail "$qvk: the restored file differs from the original"
  else
    fail "$qvk did not code and restore $work/sample"
  fi
  "$qvk" -c <"$work/original" | "$qvk" -d -c >"$work/piped" && cmp -s "$work/original" "$work/piped" ||
    fail "$qvk: coding and restoring through a pipe does not give the original back"
}

check_prefix() {
  check_files "$1"
  check_desktop_entry "$1"
  check_coded_type "$1"
  check_lookups "$1"
  check_no_build_paths "$1"
  check_qvk "$1"
}

first="$scratch/first prefix"
second="$scratch/second/opt/quillvane"
install_into "$first" && check_prefix "$first"
install_into "$second" && check_prefix "$second"

# The installed tree works wherever it is moved to.
moved="$scratch/moved/elsewhere"
mkdir -p "$(dirname "$moved")"
mv "$first" "$moved"
check_lookups "$moved"
check_qvk "$moved"

# Parts of the installed tree gone: without its library or its media module
# the program names the file and the loader's reason; without its help file it
# finds none and says nothing (Help then shows nothing).
rm "$moved/$libdir/libcpuinf32.so" "$moved/$libdir/libqvmedia.so" "$moved/$datadir/quillvane/codedec.hlp"
cp "$lookups" "$moved/$bindir/installed-lookups"
if "$moved/$bindir/installed-lookups" >"$scratch/lookups.out" 2>"$scratch/lookups.log"; then
  fail "the program loads a processor library that is not installed"
fi
grep -qx 'Cannot load the processor information library libcpuinf32.so: cannot open shared object file: No such file or directory' \
  "$scratch/lookups.log" || { cat "$scratch/lookups.log" >&2; fail "a missing library is not reported clearly"; }
grep -qx 'Cannot load the media module libqvmedia.so: cannot open shared object file: No such file or directory' \
  "$scratch/lookups.log" || { cat "$scratch/lookups.log" >&2; fail "a missing media module is not reported clearly"; }
[ "$(cat "$scratch/lookups.out")" = "help " ] || fail "a help file that is not installed is found: $(cat "$scratch/lookups.out")"
rm "$moved/$bindir/installed-lookups"

if [ "$failures" -ne 0 ]; then
  echo "check-install: $failures failures" >&2
  exit 1
fi
echo "check-install: two prefixes and a moved one are complete and work"
