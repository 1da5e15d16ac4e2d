#!/usr/bin/env bash
# Set up a fresh machine, build the plug-in (Release), install it into ~/.vst3 and show it
# working in the headless host: identity and parameters, a pass-through check, an editor picture.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVRIN_BUILD_DIR:-$root/build-release}"

bash "$root/tools/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" --target KAVRIN_VST3 kavrin-host

bundle="$build/KAVRIN_artefacts/Release/VST3/KAVRIN.vst3"
host="$build/kavrin-host_artefacts/Release/kavrin-host"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/KAVRIN.vst3"
cp -R "$bundle" "$HOME/.vst3/"
installed="$HOME/.vst3/KAVRIN.vst3"
echo "Installed $installed"

echo "== identity and parameters"
"$host" info "$installed"
echo "== pass-through of a 1 kHz tone, stereo, 48 kHz, 512-sample blocks"
"$host" process "$installed" --signal sine --channels 2 --rate 48000 --block 512 --seconds 2
echo "== editor"
shot="$build/kavrin-editor.png"
# -noreset: a server that resets when its last client leaves can refuse the next one.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$host" screenshot "$installed" "$shot" --play sine
echo "Editor screenshot: $shot"
