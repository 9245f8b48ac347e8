#!/usr/bin/env bash
# Instala o que falta, compila numa pasta nova e roda todos os testes contra um
# servidor JACK próprio (back end dummy), sem tela e sem placa de som.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
bash "$raiz/scripts/dependencias.sh"

build="$raiz/build-testes"
rm -rf "$build"
bash "$raiz/scripts/compilar.sh" "$build" -DCORVANDALE_WERROR=ON

cd "$build"
exec bash "$raiz/scripts/com-jack.sh" ctest --output-on-failure -j "${CORVANDALE_JOBS:-$(nproc)}"
