#!/usr/bin/env bash
# Instala (só o que falta) os pacotes Debian 12 de que o programa, os testes e os
# benchmarks precisam. Idempotente: pode rodar quantas vezes quiser.
set -euo pipefail

PACOTES=(
  # compilação
  build-essential cmake ninja-build pkg-config git
  # Qt 6.4
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-pdf-dev qt6-svg-dev
  libqt6svg6 qt6-translations-l10n qt6-qpa-plugins libgl-dev
  # leitura das imagens de standby em webp
  qt6-image-formats-plugins
  # fonte com os glifos ▶, − e ∞ do set list e dos canais (sem ela saem caixas)
  fonts-dejavu-core
  # glifo do botão de maximizar da barra superior (U+1F5D6), que o DejaVu não tem
  fonts-symbola
  # decodificação de áudio do Qt Multimedia (GStreamer)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
  gstreamer1.0-libav
  # áudio, MIDI, DSP, criptografia, QR code
  portaudio19-dev libjack-jackd2-dev jackd2 libasound2-dev
  librtmidi-dev libfftw3-dev libssl-dev libqrcodegencpp-dev
  # testes: servidor de exibição virtual, geração e medição de áudio
  xvfb xauth espeak-ng sox lame
  # testes e benchmark do vídeo: o arquivo webm gerado na hora por gst-launch-1.0
  gstreamer1.0-tools
  # testes: a página da partitura num navegador de verdade, guiado por WebDriver
  chromium chromium-driver
  # testes: o QR Code do link lido de volta como por uma câmera
  zbar-tools
  # benchmark do esticador: a biblioteca de esticamento de comparação, lado a lado
  librubberband-dev
)

faltando=()
for p in "${PACOTES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    faltando+=("$p")
  fi
done

if [ ${#faltando[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 pergunta sobre prioridade de tempo real; a resposta padrão (não) basta.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections 2>/dev/null || true
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${faltando[@]}"
