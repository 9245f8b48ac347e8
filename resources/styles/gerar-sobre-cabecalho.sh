#!/usr/bin/env bash
# gerar-sobre-cabecalho.sh: redesenha sobre-cabecalho.png, a faixa do alto do diálogo
# Sobre, com o ImageMagick. O PNG gerado fica no repositório (a compilação não precisa
# do ImageMagick); rode só para mudar o desenho.
#
# 1800 × 420: três vezes a faixa de 600 × 140 do diálogo, nítida também em telas de
# densidade 2 e 3. Um palco escuro visto de frente: luz azul de cima, o chão com o
# reflexo verde e, no meio, as formas de onda das tracks empilhadas como no grid.
set -euo pipefail
cd "$(dirname "$0")"
l=1800
a=420
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Fundo: do quase preto do programa ao azul da reprodução, com um foco de luz no alto.
convert -size ${l}x${a} gradient:'#101418-#1c1c1c' "$tmp/fundo.png"
convert -size ${l}x${a} radial-gradient:'#2475D8-none' -resize 160%x100% -gravity north -crop ${l}x${a}+0+0 +repage \
  -channel A -evaluate multiply 0.55 +channel "$tmp/luz.png"
convert "$tmp/fundo.png" "$tmp/luz.png" -compose Over -composite "$tmp/palco.png"

# Cinco tracks: faixas arredondadas de formas de onda (barras verticais de altura
# pseudoaleatória fixa, sempre o mesmo desenho), uma cor por tipo de track.
cores=('#55D6A0' '#2475D8' '#f39c35' '#55D6A0' '#b994ff')
desenho=""
for t in 0 1 2 3 4; do
  y=$((70 + t * 58))
  cor=${cores[$t]}
  desenho+=" -fill '#20252b' -draw \"roundrectangle 150,$y 1650,$((y + 44)) 10,10\""
  barras=""
  for i in $(seq 0 148); do
    x=$((162 + i * 10))
    # Envelope de música: sobe, respira no meio e cai no fim; o resto vem do seno.
    h=$(awk -v i="$i" -v t="$t" 'BEGIN {
      e = sin(3.14159 * i / 148) * (0.55 + 0.45 * sin(i / 9.0 + t));
      r = (sin(i * 12.9898 + t * 78.233) * 43758.5453);
      r = r - int(r); if (r < 0) r = -r;
      v = int(4 + 16 * e * (0.6 + 0.4 * r)); if (v < 2) v = 2; print v }')
    barras+=" -draw \"rectangle $x,$((y + 22 - h)) $((x + 5)),$((y + 22 + h))\""
  done
  desenho+=" -fill '$cor'$barras"
done
eval convert "$tmp/palco.png" $desenho "$tmp/tracks.png"

# A agulha da posição tocando, em laranja da primeira batida, com brilho.
convert "$tmp/tracks.png" -fill '#f39c35' -draw "rectangle 1018,52 1022,372" "$tmp/agulha.png"
convert -size ${l}x${a} xc:none -fill '#f39c35' -draw "rectangle 1012,52 1028,372" -blur 0x8 \
  -channel A -evaluate multiply 0.6 +channel "$tmp/brilho.png"
convert "$tmp/agulha.png" "$tmp/brilho.png" -compose Screen -composite \
  -fill '#f39c35' -draw "polygon 1008,40 1032,40 1020,58" "$tmp/cena.png"

# Chão do palco: reflexo verde na base, esmaecendo para cima.
convert -size ${l}x60 gradient:'none-#55D6A0' -channel A -evaluate multiply 0.35 +channel "$tmp/chao.png"
convert "$tmp/cena.png" "$tmp/chao.png" -gravity south -compose Over -composite \
  -depth 8 -define png:exclude-chunks=date,time -strip PNG24:sobre-cabecalho.png
