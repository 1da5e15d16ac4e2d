#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need and fetches the two source trees that
# bookworm does not ship (JUCE 8 and the VST3 SDK's validator), cached outside the work tree.
#   tools/deps.sh          build dependencies + JUCE
#   tools/deps.sh --test   also the test-only packages and the VST3 SDK sources
set -euo pipefail

want_tests=0
[ "${1:-}" = "--test" ] && want_tests=1

cache="${KAVRIN_CACHE:-$HOME/.cache/kavrin}"
mkdir -p "$cache"

build_pkgs=(build-essential curl cmake ninja-build ccache pkg-config dpkg-dev debian-archive-keyring
  zlib1g-dev libpng-dev libjpeg-dev libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libgl-dev libexpat1-dev xvfb xauth)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev clang libclang-rt-14-dev)
font_pkgs=(fonts-noto-cjk fonts-jetbrains-mono python3-fonttools)

pkgs=("${build_pkgs[@]}")
[ "$want_tests" = 1 ] && pkgs+=("${test_pkgs[@]}" "${font_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A private apt configuration for trixie's source packages; the archive address is the one this
# machine's own apt sources already use, so nothing here names a host.
archive_uri() {
  local uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; ++i) if ($i !~ /security/) { print $i; exit } }' \
      /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; ++i) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
      /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { echo "deps: no Debian archive found in the apt sources" >&2; exit 1; }
  echo "$uri"
}

apt_dir="$cache/apt"
apt_opts=()
prepare_private_apt() {
  [ "${#apt_opts[@]}" -gt 0 ] && return
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(archive_uri) trixie main" \
    > "$apt_dir/sources.list"
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
  apt-get "${apt_opts[@]}" update -qq
}

juce_version=8.0.6
juce_dir="$cache/juce-$juce_version"
if [ ! -f "$juce_dir/CMakeLists.txt" ]; then
  prepare_private_apt
  work=$(mktemp -d "$cache/juce-src.XXXXXX")
  (cd "$work" && apt-get "${apt_opts[@]}" source -qq "juce=$juce_version+ds-2" >/dev/null)
  src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'juce-*' | head -n 1)
  [ -n "$src" ] && [ -f "$src/CMakeLists.txt" ] || { echo "deps: JUCE source not unpacked" >&2; exit 1; }
  rm -rf "$juce_dir"
  mv "$src" "$juce_dir"
  rm -rf "$work"
fi
echo "deps: JUCE $juce_version in $juce_dir"

if [ "$want_tests" = 1 ]; then
  sdk_dir="$cache/vst3sdk"
  if [ ! -f "$sdk_dir/CMakeLists.txt" ]; then
    prepare_private_apt
    work=$(mktemp -d "$cache/vst3sdk-src.XXXXXX")
    # The .dsc may be missing from the archive while the component tarballs are there, so fetch
    # the tarballs alone and check each against the digest apt lists for it.
    (cd "$work" && apt-get "${apt_opts[@]}" source --print-uris -qq vst3sdk > uris.txt)
    grep -o "'[^']*\.orig[^']*\.tar\.[a-z0-9]*' [^ ]* [0-9]* [A-Za-z0-9]*:[0-9a-f]*" "$work/uris.txt" |
      while read -r url name size digest; do
        url=${url//\'/}
        curl -fsSL --retry 3 -o "$work/$name" "$url"
        algo=${digest%%:*}; sum=${digest#*:}
        case "$algo" in SHA256) echo "$sum  $work/$name" | sha256sum -c --quiet - ;;
          MD5Sum) echo "$sum  $work/$name" | md5sum -c --quiet - ;;
          *) echo "deps: no digest for $name" >&2; exit 1 ;; esac
      done
    mkdir -p "$work/sdk"
    main=$(ls "$work"/vst3sdk_*.orig.tar.* | head -n 1)
    tar -xf "$main" -C "$work/sdk" --strip-components=1
    # Component tarball name -> folder in the SDK tree.
    for comp in base:base cmake:cmake pluginterfaces:pluginterfaces public-sdk:public.sdk vstgui4:vstgui4; do
      tarball=$(ls "$work"/vst3sdk_*.orig-"${comp%%:*}".tar.* 2>/dev/null | head -n 1 || true)
      [ -n "$tarball" ] || { echo "deps: missing SDK component ${comp%%:*}" >&2; exit 1; }
      mkdir -p "$work/sdk/${comp#*:}"
      tar -xf "$tarball" -C "$work/sdk/${comp#*:}" --strip-components=1
    done
    rm -rf "$sdk_dir"
    mv "$work/sdk" "$sdk_dir"
    rm -rf "$work"
  fi
  echo "deps: VST3 SDK in $sdk_dir"
fi
