#pragma once
// Tipo de uma coluna do grid de tracks, guardado como texto no item de
// cabeçalho (papel Tipo). Só a thread da interface usa estas funções.

#include <QString>

class QTableWidgetItem;

enum class TipoTrack { Audio, Midi, Partitura, Cue, Video, Grupo };

// Texto gravado no cabeçalho para cada tipo ("audio", "midi", ...).
QString textoTipoTrack(TipoTrack tipo);

// Lê o tipo de um texto: comparação exata e sensível a maiúsculas; qualquer
// outro texto (vazio, "Audio", "MIDI"...) é áudio.
TipoTrack tipoTrackDoTexto(const QString& texto);

// Tipo da coluna pelo seu item de cabeçalho; item nulo é áudio.
TipoTrack tipoTrack(const QTableWidgetItem* cabecalho);

// Exatamente um destes testes é verdadeiro para qualquer item, nulo incluído.
bool ehTrackAudio(const QTableWidgetItem* cabecalho);
bool ehTrackMidi(const QTableWidgetItem* cabecalho);
bool ehTrackCue(const QTableWidgetItem* cabecalho);
bool ehTrackPartitura(const QTableWidgetItem* cabecalho);
bool ehTrackVideo(const QTableWidgetItem* cabecalho);
bool ehTrackGrupo(const QTableWidgetItem* cabecalho);
