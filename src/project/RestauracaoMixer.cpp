/*
 * Rebuilds the mixer channels from the track grid and then lays the saved states over them, so the
 * grid must be restored first.
 */
#include "project/RestauracaoMixer.h"

#include "panels/mixer/PainelMixers.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QTimer>

void restaurarMixerDoProjeto(PainelMixers* painel, QTableWidget* tabelaTracks, const QJsonValue& mixer)
{
    if (!painel)
        return;
    // Done before the list check, so a document without a mixer list still gets channels that
    // match its grid.
    painel->sincronizarComTabela(tabelaTracks);
    if (!mixer.isArray())
        return;

    const QJsonArray configuracao = mixer.toArray();
    qDebug() << "Mixer encontrado no arquivo:" << true;
    qDebug() << "Configuracoes salvas:" << configuracao.size();
    qDebug() << "Colunas do mixer:" << painel->gravarConfiguracao().size();
    painel->restaurarConfiguracao(configuracao);

    // O painel é o contexto: destruído antes, o retrato não acontece.
    QTimer::singleShot(1000, painel, [painel] {
        qDebug() << "MIXER 1 SEGUNDO DEPOIS:" << painel->gravarConfiguracao();
    });
}
