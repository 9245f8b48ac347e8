#!/usr/bin/env bash
# Instala o que falta, compila e abre o Corvandale.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
bash "$raiz/scripts/dependencias.sh"
# Pasta própria: build/ fica para iterar com testes (README), com outras opções.
build="$raiz/build-programa"
bash "$raiz/scripts/compilar.sh" "$build" -DCORVANDALE_TESTES=OFF -DCORVANDALE_BENCH=OFF
exec "$build/src/app/corvandale" "$@"
