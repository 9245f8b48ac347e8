#!/usr/bin/env bash
# gerar-guias.sh: regrava as 62 guias faladas de CUE em Portugues/ com a voz do
# espeak-ng em português do Brasil. Os WAV gerados ficam no repositório, então a
# compilação não precisa de espeak-ng nem de sox; rode só para mudar uma guia.
#
# Formato de cada guia: WAV PCM 16 bits, 2 canais, 44100 Hz, sem silêncio no
# começo (a guia cai em cima do tempo) nem no fim, no máximo ~1,45 s.
# O nome do arquivo é o nome da guia que o texto de CUE cita; alguns nomes têm
# grafia própria ("Mnistracao", "Sube o tom") e não podem mudar, porque textos
# de CUE já gravados os usam. O que se fala vem com a acentuação correta.
set -euo pipefail
cd "$(dirname "$0")"
destino=Portugues
mkdir -p "$destino"

# nome do arquivo|texto falado
GUIAS=(
  "1|um" "2|dois" "3|três" "4|quatro" "5|cinco" "6|seis"
  "A capela|À capela" "Ataque|Ataque" "Baixo|Baixo" "Bateria|Bateria"
  "Canal|Canal" "Clique|Clique" "Coro|Coro" "Cresce|Cresce"
  "Crescendo|Crescendo" "Desce o tom|Desce o tom" "Entra bateria|Entra bateria"
  "Fermata|Fermata" "Final|Final" "Grande Pausa|Grande pausa"
  "Guitarra|Guitarra" "Instrumental|Instrumental" "Interludio|Interlúdio"
  "Intro|Intro" "Mnistracao|Ministração" "PAD|Péd" "Pausa|Pausa"
  "Ponte|Ponte" "Ponte 1|Ponte um" "Ponte 2|Ponte dois" "Ponte 3|Ponte três"
  "Ponte 4|Ponte quatro" "Pos-refrao|Pós-refrão" "Pre-refrao|Pré-refrão"
  "Pre-refrao 1|Pré-refrão um" "Pre-refrao 2|Pré-refrão dois"
  "Pre-refrao 3|Pré-refrão três" "Pre-refrao 4|Pré-refrão quatro"
  "Rampa|Rampa" "Rap|Rap" "Refrao|Refrão" "Refrao 1|Refrão um"
  "Refrao 2|Refrão dois" "Refrao 3|Refrão três" "Refrao 4|Refrão quatro"
  "Repete|Repete" "Saida|Saída" "Segura|Segura" "Solo|Solo" "Suave|Suave"
  "Sube o tom|Sobe o tom" "Teclas|Teclas" "Toda Banda|Toda banda"
  "Ultima vez|Última vez" "Verso|Verso" "Verso 1|Verso um" "Verso 2|Verso dois"
  "Verso 3|Verso três" "Verso 4|Verso quatro" "Verso 5|Verso cinco"
  "Verso 6|Verso seis" "Virada|Virada"
)

maximo=1.45
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for entrada in "${GUIAS[@]}"; do
  nome=${entrada%%|*}
  fala=${entrada#*|}
  espeak-ng -v pt-br -s 170 -w "$tmp/voz.wav" "$fala"
  # -D: sem dither, para que a mesma entrada gere sempre os mesmos bytes.
  # silence/reverse/silence/reverse corta o silêncio das duas pontas; o fade
  # curtíssimo evita estalo no corte.
  sox -D "$tmp/voz.wav" -b 16 "$tmp/aparada.wav" \
    gain -3 rate 44100 channels 2 \
    silence 1 0.002 0.5% reverse silence 1 0.002 0.5% reverse
  sox -D "$tmp/aparada.wav" "$tmp/cortada.wav" fade t 0.002 -0 0.02 gain -n -1
  duracao=$(soxi -D "$tmp/cortada.wav")
  if awk -v d="$duracao" -v m="$maximo" 'BEGIN { exit !(d > m) }'; then
    fator=$(awk -v d="$duracao" -v m="$maximo" 'BEGIN { printf "%.4f", d / m }')
    sox -D "$tmp/cortada.wav" "$tmp/rapida.wav" tempo -s "$fator"
    mv "$tmp/rapida.wav" "$tmp/cortada.wav"
  fi
  mv "$tmp/cortada.wav" "$destino/$nome.wav"
done
echo "${#GUIAS[@]} guias em $destino"
