#!/usr/bin/env bash
# Builds Steinberg's VST3 validator from the SDK sources that tools/deps.sh --test unpacks, into a
# cache outside the work tree, and prints the path of the validator binary on stdout.
# A second run finds the binary and only prints its path.
#   tools/build_validator.sh
# Environment: KAVRIN_CACHE (default ~/.cache/kavrin), KAVRIN_JOBS (default 3).
set -euo pipefail

cache="${KAVRIN_CACHE:-$HOME/.cache/kavrin}"
sdk_dir="$cache/vst3sdk"
out_dir="$cache/validator-build"
src_dir="$out_dir/src"
build_dir="$out_dir/build"
jobs="${KAVRIN_JOBS:-3}"

find_validator() {
  [ -d "$build_dir" ] || return 0
  find "$build_dir" -type f -name validator -perm -u+x -path '*/bin/*' 2>/dev/null | head -n 1
}

existing=$(find_validator)
if [ -n "$existing" ]; then
  echo "$existing"
  exit 0
fi

[ -f "$sdk_dir/CMakeLists.txt" ] ||
  { echo "build_validator: no VST3 SDK in $sdk_dir (run tools/deps.sh --test)" >&2; exit 1; }

mkdir -p "$out_dir"
# Integration tests may ask for the validator at the same time; one of them builds it.
exec 9>"$out_dir/.lock"
flock 9
existing=$(find_validator)
if [ -n "$existing" ]; then
  echo "$existing"
  exit 0
fi

# The hosting samples other than the validator need gtkmm, so they leave a scratch copy of the
# SDK; the cached SDK itself stays untouched.
if [ ! -f "$src_dir/CMakeLists.txt" ]; then
  rm -rf "$src_dir.tmp"
  cp -a "$sdk_dir" "$src_dir.tmp"
  for sample in editorhost audiohost inspectorapp; do
    rm -rf "$src_dir.tmp/public.sdk/samples/vst-hosting/$sample"
  done
  rm -rf "$src_dir"
  mv "$src_dir.tmp" "$src_dir"
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
{
  cmake -S "$src_dir" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF \
    -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=ON -DSMTG_RUN_VST_VALIDATOR=OFF
  cmake --build "$build_dir" --target validator --parallel "$jobs"
} >"$out_dir/build.log" 2>&1 ||
  { tail -n 30 "$out_dir/build.log" >&2
    echo "build_validator: build failed, full log in $out_dir/build.log" >&2; exit 1; }

built=$(find_validator)
[ -n "$built" ] || { echo "build_validator: no validator binary after the build" >&2; exit 1; }
echo "$built"
