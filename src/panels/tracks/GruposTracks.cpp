/*
 * Gives track groups unique names and ids, and finds a group's column by scanning the headers,
 * which are the sole record of the groups.
 */
#include "panels/tracks/GruposTracks.h"

#include "panels/model/PapeisCabecalhoTrack.h"
#include "panels/model/TipoTrack.h"

#include <QTableWidget>
#include <QUuid>

namespace {

bool nomeEmUso(const QTableWidget* tabela, const QString& candidato, int coluna)
{
    for (int c = 0; c < tabela->columnCount(); ++c) {
        const QTableWidgetItem* cabecalho = tabela->horizontalHeaderItem(c);
        // The group's own column is skipped, so it can keep its name when renamed.
        if (c != coluna && ehTrackGrupo(cabecalho)
            && cabecalho->text().trimmed().compare(candidato, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString nomeGrupoUnico(const QTableWidget* tabela, const QString& nome, int coluna)
{
    QString base = nome.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Grupo");
    QString candidato = base;
    // With "Grupo" and "Grupo 1" taken the result is "Grupo 2"; the loop ends because the headers
    // are finite.
    for (int contador = 1; nomeEmUso(tabela, candidato, coluna); ++contador)
        candidato = base + QLatin1Char(' ') + QString::number(contador);
    return candidato;
}

QString novoIdGrupo()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

int colunaDoGrupo(const QTableWidget* tabela, const QString& idGrupo)
{
    // Ungrouped tracks pass an empty id, which must not match a group lacking one.
    if (idGrupo.isEmpty())
        return -1;
    for (int c = 0; c < tabela->columnCount(); ++c) {
        const QTableWidgetItem* cabecalho = tabela->horizontalHeaderItem(c);
        if (ehTrackGrupo(cabecalho) && PapeisCabecalhoTrack::lerIdGrupo(cabecalho) == idGrupo)
            return c;
    }
    return -1;
}
