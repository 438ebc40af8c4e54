#!/usr/bin/env bash
# Installs the build's system packages (Debian 12). Run as root, or with sudo available.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git patch
    juce-modules-source juce-modules-source-data
    libgtest-dev libbenchmark-dev libpugixml-dev
    clang libclang-rt-14-dev llvm
    xvfb x11-utils libxtst-dev fonts-dejavu-core fontconfig-config
    ardour
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
