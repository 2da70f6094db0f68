#!/usr/bin/env bash
# Installs the Debian packages the build needs (as root) and builds quorvel into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config libxml2-dev libqpdf-dev zlib1g-dev libicu-dev libssl-dev nlohmann-json3-dev
          liblzma-dev libjpeg-dev libgnutls28-dev
          libboost-dev libgtest-dev libgmock-dev libbenchmark-dev qpdf clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WERROR=ON
cmake --build build -j "$jobs"
