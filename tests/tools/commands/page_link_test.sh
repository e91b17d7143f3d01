#!/bin/sh
# page_link_test.sh - "zninfo report --html PAGE" under Wine where PAGE is a
# Linux symbolic link: Wine shows the link as the file it points to, with no
# reparse point, so zninfo cannot tell it is one. The page then replaces the
# link itself; the file it pointed to is never written.
#
#   page_link_test.sh ZNINFO.EXE WINE_RUN WINEPREFIX
set -eu
program=$1
wine_run=$2
prefix=$3

"$wine_run" cmd /c exit >/dev/null 2>&1
name="zn-page-link-$$"
folder="$prefix/drive_c/$name"
rm -rf "$folder"
mkdir -p "$folder"
trap 'rm -rf "$folder"' EXIT
printf "someone else's\n" >"$folder/target.txt"
ln -s "$folder/target.txt" "$folder/page.html"

env -u DISPLAY zn_index= "$wine_run" "$program" --json report --html "C:\\$name\\page.html" \
  >"$folder/zninfo.json" 2>"$folder/zninfo.err" || true

[ "$(cat "$folder/target.txt")" = "someone else's" ] ||
  { echo "FAIL: the page was written through the link"; cat "$folder/target.txt"; exit 1; }
[ ! -e "$folder/page.html.lock" ] || { echo "FAIL: the lock file is left behind"; exit 1; }
if [ -L "$folder/page.html" ]; then
  # A Wine that shows the link as one: zninfo refuses it, as on Windows.
  grep -q 'is a symbolic link' "$folder/zninfo.json" ||
    { echo "FAIL: the link is kept but not refused"; cat "$folder/zninfo.json"; exit 1; }
  echo "this Wine shows the link: refused"
else
  grep -q '<html' "$folder/page.html" ||
    { echo "FAIL: no page in place of the link"; cat "$folder/zninfo.json"; exit 1; }
  echo "Wine shows the link as its file: the link is replaced by the page, its file unchanged"
fi
echo "PASS"
