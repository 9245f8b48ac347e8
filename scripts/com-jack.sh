#!/usr/bin/env bash
# com-jack.sh <comando...>: roda o comando num ambiente isolado, com um servidor
# JACK só seu (back end dummy, 8 saídas, 48 kHz, 256 quadros) e sem tela; para o
# servidor ao fim e devolve o código de saída do comando.
set -euo pipefail

# Ambiente isolado: configurações, caches e sockets da máquina nunca são tocados.
tmp=$(mktemp -d /tmp/corvandale-testes.XXXXXX)
export XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime" LOCALAPPDATA="$tmp/localappdata"
export XDG_DATA_HOME="$tmp/dados" XDG_CACHE_HOME="$tmp/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$LOCALAPPDATA" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
# O back end de mídia com que o programa sai (o padrão do Qt 6.4); o Debian também
# traz o de FFmpeg, que não deve ser escolhido por acaso.
export QT_MEDIA_BACKEND=gstreamer

# Nome único: outro servidor JACK da máquina nunca é tocado.
export JACK_DEFAULT_SERVER="corvandale-testes-$$-$RANDOM"
export JACK_NO_AUDIO_RESERVATION=1
# O JACK limita quantos servidores rodam ao mesmo tempo na máquina; quando outro
# processo ocupa as vagas, espera e tenta de novo em vez de falhar.
iniciar_jack() {
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -P 8 -C 0 -p 256 >"$tmp/jackd.log" 2>&1 &
  pid_jack=$!
  for _ in $(seq 1 100); do
    if jack_lsp >/dev/null 2>&1; then return 0; fi
    if ! kill -0 "$pid_jack" 2>/dev/null; then return 1; fi
    sleep 0.1
  done
  jack_lsp >/dev/null 2>&1
}
pid_jack=
encerrar() {
  if [ -n "$pid_jack" ]; then
    kill "$pid_jack" 2>/dev/null || true
    wait "$pid_jack" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap encerrar EXIT

iniciou=0
for _ in $(seq 1 30); do
  if iniciar_jack; then iniciou=1; break; fi
  kill "$pid_jack" 2>/dev/null || true
  wait "$pid_jack" 2>/dev/null || true
  grep -q "Too many servers" "$tmp/jackd.log" || break
  # Um servidor de nome único que morreu sem sair direito deixa sua vaga no registro
  # do JACK para sempre. Sem nenhum jackd vivo na máquina, o registro só guarda mortos.
  if ! pgrep -x jackd >/dev/null && ! pgrep -x jackdmp >/dev/null; then
    rm -f /dev/shm/jack-shm-registry
  fi
  sleep 2
done
if [ $iniciou -ne 1 ]; then cat "$tmp/jackd.log"; echo "jackd não iniciou"; exit 1; fi

set +e
"$@"
codigo=$?
set -e
exit $codigo
