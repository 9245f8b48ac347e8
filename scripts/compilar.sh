#!/usr/bin/env bash
# compilar.sh <pasta de build> [opções extras do CMake...]
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
pasta=$1; shift
cmake -S "$raiz" -B "$pasta" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# Com as fontes achadas por glob, um cabeçalho novo com Q_OBJECT não dispara o moc numa
# pasta de build já usada; sem o carimbo o automoc revê tudo (e só refaz o que mudou).
find "$pasta" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$pasta" -j "${CORVANDALE_JOBS:-$(nproc)}"
