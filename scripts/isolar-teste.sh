#!/usr/bin/env bash
# isolar-teste.sh <teste> [argumentos...]: roda um teste com pastas de configuração,
# dados e cache só suas. O CTest roda vários testes ao mesmo tempo; com as pastas do
# ambiente compartilhadas, um teste apagaria as configurações ou os arquivos de cache
# de outro. Dentro de com-jack.sh as pastas ficam na pasta temporária dele, que some ao fim.
set -euo pipefail
base=$(mktemp -d "${CORVANDALE_TMP:-${TMPDIR:-/tmp}}/teste.XXXXXX")
export XDG_CONFIG_HOME="$base/config" XDG_DATA_HOME="$base/dados" XDG_CACHE_HOME="$base/cache"
export LOCALAPPDATA="$base/localappdata"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$LOCALAPPDATA"
exec "$@"
