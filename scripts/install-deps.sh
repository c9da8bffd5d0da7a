#!/usr/bin/env bash
# Installs the Debian packages that Pixmill's build, tests and benchmarks need.
# Idempotent: prints nothing when every package is already present.
set -euo pipefail

packages=(
  build-essential
  cmake
  ninja-build
  pkg-config
  qt6-base-dev
  libqt6svg6
  libjpeg62-turbo-dev
  libpng-dev
  zlib1g-dev
  libtiff-dev
  libgif-dev
  libcairo2-dev
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libdeflate-dev
  libexiv2-dev
  liblcms2-dev
  libraw-dev
  libwebp-dev
  libjxl-dev
  libtomlplusplus-dev
  libjxl-tools
  webp
  libheif-dev
  libheif-examples
  libavif-bin
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get update -qq >/dev/null; then
  echo "install-deps: apt-get update failed" >&2
  exit 1
fi
if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "install-deps: FAILED to install: ${missing[*]}" >&2
  exit 1
fi
