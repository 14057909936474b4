#!/bin/sh
# edit-source.sh FILE: a real edit, as a user makes one: a new value in the
# file, so neither make nor a compiler cache can skip its compile. The image
# stays the same size (the value is unused and optimised away).
f=$1
grep -v '^static const long long bench_edit' "$f" > "$f.tmp"
echo "static const long long bench_edit __attribute__((unused)) = $(date +%s%N);" >> "$f.tmp"
mv "$f.tmp" "$f"
