#!/usr/bin/env bash
# Installs the Debian packages this project builds, tests and benchmarks with.
# Only missing packages are installed, so a second run is quick.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang-format ccache lld
  qt6-base-dev qt6-base-dev-tools
  qt6-image-formats-plugins
  libcurl4-openssl-dev libuchardet-dev libxml2-dev
  # streams: remuxing (FFmpeg's libraries) and AES-128 (libcrypto)
  libavformat-dev libavcodec-dev libavutil-dev libssl-dev
  # the user's browser's cookies: its database, decryption and keyring
  libsqlite3-dev libsecret-1-dev
  # the rendered reading (zamuro-render); the rest builds without it
  qt6-webengine-dev
  # https: libcurl only recommends the certificate bundle
  ca-certificates
  # tests (zlib makes compressed pages; clang and its runtime build the fuzzers)
  libgtest-dev libcpp-httplib-dev xauth xvfb zlib1g-dev openssl
  clang libclang-rt-dev
  fonts-ipafont-mincho fonts-ipafont-gothic
  dbus-daemon desktop-file-utils appstream
  # translations (lupdate, lrelease and their CMake functions)
  qt6-l10n-tools qt6-tools-dev
  # Debian packages (tools/package.sh, tools/package_test.sh): CPack reads
  # the programs with file and dpkg-shlibdeps; the test reads the manual and
  # serves its page with python3
  dpkg-dev file lintian man-db python3
  # screenshots (tools/screenshot.sh) drive the window with xdotool
  xdotool
  # streams: the test fixtures are made by ffmpeg; the benchmark's peers
  ffmpeg yt-dlp
  # resources and benchmarks
  imagemagick libbenchmark-dev nginx-light wget aria2 curl time
  # the rate benchmark reads what each tool receives through strace
  strace
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root: apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
