#!/usr/bin/env bash
# com-jack.sh [-R] <comando...>: roda o comando num ambiente isolado, com um servidor
# JACK só seu (back end dummy, 8 saídas, 48 kHz, 256 quadros) e sem tela; para o
# servidor ao fim e devolve o código de saída do comando.
#
# -R: servidor em tempo real (jackd -R; precisa de permissão de tempo real, como a do
# root ou do grupo audio). Um ciclo atrasado então é do cliente, não do servidor
# disputando a máquina: é como os benchmarks do motor contam falta de áudio.
#
# Seguro na máquina de um músico: nada de um servidor que não foi este script que
# iniciou é tocado (nem o registro compartilhado do JACK, nem servidores do sistema,
# do D-Bus ou do PipeWire); o cliente nunca inicia um servidor por conta própria.
set -euo pipefail

tempo_real=0
if [ "${1:-}" = "-R" ]; then
  tempo_real=1
  shift
fi

# Ambiente isolado: configurações, caches e sockets da máquina nunca são tocados.
tmp=$(mktemp -d /tmp/corvandale-testes.XXXXXX)
export XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime" LOCALAPPDATA="$tmp/localappdata"
export XDG_DATA_HOME="$tmp/dados" XDG_CACHE_HOME="$tmp/cache"
# scripts/isolar-teste.sh põe as pastas de cada teste aqui dentro.
export CORVANDALE_TMP="$tmp"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$LOCALAPPDATA" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
# O back end de mídia com que o programa sai (o padrão do Qt 6.4); o Debian também
# traz o de FFmpeg, que não deve ser escolhido por acaso.
export QT_MEDIA_BACKEND=gstreamer
export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1

# O JACK guarda no máximo 8 servidores num registro da máquina, e a vaga de um
# servidor que morreu sem sair direito só volta quando outro servidor do mesmo nome
# se registra. Por isso os nomes vêm de um conjunto fixo: cada execução trava um
# nome (flock) enquanto roda, e reusar o nome recupera a vaga que uma execução
# interrompida tenha deixado.
vagas=8
usuario=$(id -u)
pid_jack=
trava=

iniciar_jack() {
  local modo=--no-realtime
  if [ "$tempo_real" -eq 1 ]; then modo=-R; fi
  jackd "$modo" -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -P 8 -C 0 -p 256 >"$tmp/jackd.log" 2>&1 &
  pid_jack=$!
  for _ in $(seq 1 100); do
    if ! kill -0 "$pid_jack" 2>/dev/null; then return 1; fi
    if jack_lsp >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

parar_jack() {
  if [ -n "$pid_jack" ]; then
    kill "$pid_jack" 2>/dev/null || true
    wait "$pid_jack" 2>/dev/null || true
    pid_jack=
  fi
}

encerrar() {
  parar_jack
  if [ -n "$trava" ]; then exec {trava}>&-; fi
  rm -rf "$tmp"
}
trap encerrar EXIT

# Trava um nome livre e sobe o servidor com ele; falso quando nenhum serviu agora.
tentar_vagas() {
  for k in $(seq 0 $((vagas - 1))); do
    local arquivo="/tmp/corvandale-testes-jack-$usuario-$k.lock"
    if ! exec {trava}>>"$arquivo"; then trava=; continue; fi
    if ! flock -n "$trava"; then
      exec {trava}>&-; trava=; continue
    fi
    export JACK_DEFAULT_SERVER="corvandale-testes-$usuario-$k"
    # Um servidor vivo com este nome e sem trava (sobra de uma execução morta à força)
    # não é nosso: fica como está, e o nome seguinte é tentado.
    if jack_lsp >/dev/null 2>&1; then
      exec {trava}>&-; trava=; continue
    fi
    if iniciar_jack; then return 0; fi
    parar_jack
    exec {trava}>&-; trava=
    # Registro cheio (servidores de outros): espera uma vaga, sem mexer em nada.
    if grep -q "Too many servers" "$tmp/jackd.log"; then return 1; fi
  done
  return 1
}

iniciou=0
for _ in $(seq 1 30); do
  if tentar_vagas; then iniciou=1; break; fi
  sleep 2
done
if [ $iniciou -ne 1 ]; then
  cat "$tmp/jackd.log" 2>/dev/null || true
  echo "jackd não iniciou: nenhum nome livre ou o registro do JACK da máquina está cheio"
  exit 1
fi

set +e
"$@"
codigo=$?
set -e
exit $codigo
