#pragma once
// Papéis do item de cabeçalho horizontal de uma coluna de "tabelaTracks" e
// seus leitores com a regra de padrão de cada um. Thread da interface.

#include <QString>
#include <QVariant>
#include <Qt>

class QTableWidget;
class QTableWidgetItem;

namespace PapeisCabecalhoTrack {

enum Papel : int {
    Transpor = Qt::UserRole + 42,
    Tipo = Qt::UserRole + 43,
    PreservarFormantes = Qt::UserRole + 46,
    IdGrupo = Qt::UserRole + 47,
    GrupoPai = Qt::UserRole + 48,
    Recolhido = Qt::UserRole + 49,
    ArquivoStandby = Qt::UserRole + 53,
    MuteStandby = Qt::UserRole + 54,
    MuteTrack = Qt::UserRole + 55,
    Largura = Qt::UserRole + 56,
};

// Largura padrão de uma coluna oculta sem largura guardada.
constexpr int larguraOcultaPadrao = 100;
// Menor largura guardada: redimensionamentos abaixo disto não são lembrados.
constexpr int larguraMinimaGuardada = 60;

// Ausente segue a transposição da música (true).
bool lerTranspor(const QVariant& valor);
bool lerTranspor(const QTableWidgetItem* cabecalho);
// O texto cru do tipo; o significado vem de tipoTrack (TipoTrack.h).
QString lerTipo(const QTableWidgetItem* cabecalho);
bool lerPreservarFormantes(const QVariant& valor);
bool lerPreservarFormantes(const QTableWidgetItem* cabecalho);
QString lerIdGrupo(const QTableWidgetItem* cabecalho);
QString lerGrupoPai(const QTableWidgetItem* cabecalho);
bool lerRecolhido(const QVariant& valor);
bool lerRecolhido(const QTableWidgetItem* cabecalho);
QString lerArquivoStandby(const QTableWidgetItem* cabecalho);
bool lerMuteStandby(const QVariant& valor);
bool lerMuteStandby(const QTableWidgetItem* cabecalho);
bool lerMuteTrack(const QVariant& valor);
bool lerMuteTrack(const QTableWidgetItem* cabecalho);
// Largura guardada; sem ela, a largura atual da coluna, ou 100 se oculta.
int lerLargura(const QTableWidget* tabela, int coluna);

} // namespace PapeisCabecalhoTrack
