#!/usr/bin/env bash
# Instala o que falta, compila e abre o Corvandale.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
bash "$raiz/scripts/dependencias.sh"
bash "$raiz/scripts/compilar.sh" "$raiz/build" -DCORVANDALE_TESTES=OFF -DCORVANDALE_BENCH=OFF
exec "$raiz/build/src/app/corvandale" "$@"
