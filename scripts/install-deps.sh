#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent, and silent when all are present.
# The window's test runs the runner under Xvfb, clicks with xdotool and reads the screen with
# xwd (x11-apps).
# `install-deps.sh fuzz` adds what the fuzz targets need, `install-deps.sh bench` the benchmarks'
# peers (Mesa's EGL and GLES for the rasteriser, libstb for the packing comparison, node for the
# occupancy peer, tweeny for the tweens).
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    liblua5.4-dev lua5.4
    nlohmann-json3-dev
    libssl-dev libzip-dev zlib1g-dev
    libmcrypt-dev
    libconcurrentqueue-dev
    libcurl4-openssl-dev libboost-dev libpng-dev libbz2-dev
    libcpp-httplib-dev nginx-light python3-websockets
    libvorbis-dev
    zip unzip p7zip-full bsdiff
    libgtest-dev libgmock-dev libbenchmark-dev
    libsdl2-dev xvfb xdotool x11-apps
    libfreetype-dev fonts-dejavu-core libre2-dev libbox2d-dev
)
if [[ "${1:-}" == "bench" ]]; then
    packages+=(libstb-dev libtweeny-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri nodejs)
fi
if [[ "${1:-}" == "fuzz" ]]; then
    packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
