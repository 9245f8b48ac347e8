#!/usr/bin/env bash
# gerar-logo.sh: redesenha Corvandale_dark.png, o logotipo para fundo escuro, com o
# ImageMagick. O PNG gerado fica no repositório (a compilação não precisa do
# ImageMagick); rode só para mudar o desenho.
#
# O quadrado da esquerda (altura × altura) é o emblema: o ícone do programa é ele,
# recortado da imagem. À direita vem o nome. Proporção perto de 4:1, a da área do
# logotipo na tela de carregamento.
set -euo pipefail
cd "$(dirname "$0")"
a=312          # altura, lado do emblema
l=1200         # largura
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Emblema: azulejo verde arredondado com um C escuro e três barras de nível dentro.
convert -size ${a}x${a} xc:black -fill white -draw "roundrectangle 10,10 301,301 70,70" "$tmp/mascara.png"
convert -size ${a}x${a} gradient:'#6BE3B2-#2E9E75' "$tmp/mascara.png" -alpha off \
  -compose CopyOpacity -composite "$tmp/azulejo.png"
# O C: anel inteiro numa camada, com a abertura da direita recortada em cunha.
convert -size ${a}x${a} xc:none -fill none -stroke '#1c1c1c' -strokewidth 34 \
  -draw "circle 156,156 246,156" "$tmp/anel.png"
convert -size ${a}x${a} xc:none -fill black -draw "polygon 156,156 312,-30 312,342" "$tmp/cunha.png"
convert "$tmp/anel.png" "$tmp/cunha.png" -compose DstOut -composite "$tmp/c.png"
convert "$tmp/azulejo.png" "$tmp/c.png" -compose Over -composite \
  -fill '#1c1c1c' \
  -draw "roundrectangle 108,130 128,182 7,7" \
  -draw "roundrectangle 142,106 162,206 7,7" \
  -draw "roundrectangle 176,138 196,174 7,7" \
  "$tmp/emblema.png"

# Nome em claro, centrado na vertical à direita do emblema.
convert -size ${l}x${a} xc:none "$tmp/emblema.png" -geometry +0+0 -composite \
  -font DejaVu-Sans-Bold -pointsize 132 -fill '#EDEDED' -gravity West \
  -annotate +352+0 'Corvandale' \
  -depth 8 -define png:exclude-chunks=date,time -strip PNG32:Corvandale_dark.png
