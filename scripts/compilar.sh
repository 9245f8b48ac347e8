#!/usr/bin/env bash
# compilar.sh <pasta de build> [opções extras do CMake...]
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
pasta=$1; shift
cmake -S "$raiz" -B "$pasta" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$pasta" -j "${CORVANDALE_JOBS:-$(nproc)}"
