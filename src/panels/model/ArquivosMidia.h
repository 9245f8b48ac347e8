#pragma once
// Testes de extensão de arquivo comuns ao grid, ao explorer, ao menu do
// cabeçalho, à janela de vídeo e ao teste de track de vídeo. Não tocam no disco.

#include <QString>

class QTableWidgetItem;

// Sufixo depois do último ponto (mp4, mkv, mov, avi, webm, m4v), sem diferenciar maiúsculas.
bool ehArquivoVideo(const QString& caminho);

// Imagem de standby da coluna de vídeo (png, jpg, jpeg, bmp, webp), sem diferenciar
// maiúsculas; qualquer outro arquivo de standby é tratado como vídeo.
bool ehImagemStandby(const QString& arquivo);

// Se o arquivo cabe numa coluna do tipo do cabeçalho (nulo é áudio): vídeo por
// ehArquivoVideo, "pdf" para partitura, "wav"/"mp3" para áudio; MIDI, CUE e
// grupo não recebem arquivos.
bool arquivoCompativelComTrack(const QTableWidgetItem* cabecalho, const QString& caminho);
