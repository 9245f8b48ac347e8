#pragma once
// Caminhos guardados em projetos e pacotes, que podem ter sido gravados no
// Windows. Um caminho "C:/Musicas/baixo.wav" ou "\\servidor\stems\baixo.wav" é
// relativo para o QFileInfo do Linux; aqui ele continua absoluto, para que o
// clipe guarde o caminho (ausente e relocalizável) em vez de virar só texto.
// Sem estado, qualquer thread; não toca no disco.

#include <QString>

// Absoluto para o QFileInfo, ou na forma do Windows: letra de unidade seguida de
// ":/" ou ":\", ou "\\host\".
bool caminhoArmazenadoAbsoluto(const QString& caminho);

// Nome do arquivo: o do QFileInfo para um caminho nativo; para a forma do
// Windows, o que vem depois da última "/" ou "\".
QString nomeArquivoArmazenado(const QString& caminho);
