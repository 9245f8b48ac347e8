#pragma once
// Os arquivos de áudio existentes de uma música do grid de tracks: o que o cache
// decodificado guarda para a seleção e para a música tocando. Thread da interface.

#include <QStringList>

class QTableWidget;

// Vazia para uma linha fora do grid; senão o caminho de cada coluna de áudio com
// clipe de arquivo existente, na ordem das colunas, sem repetição.
QStringList arquivosAudioDaMusica(const QTableWidget* tracks, int linha);
