#pragma once
// Uma janela com as partes que entram num projeto, montadas como na janela
// principal: o controle MIDI como filho da janela, o painel do set list com a
// tabela "tabelaMusicas" e os canais master e metrônomo, o grid "tabelaTracks" e
// o mixer. Os canais usam as saídas do processo (AmbienteMixer).
#include "FixturesTabela.h"

#include "midi/controle/ControleMidi.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/setlist/TabelaMusicas.h"
#include "project/GravacaoProjeto.h"

#include <QJsonArray>
#include <QVBoxLayout>

class JanelaProjeto {
public:
    JanelaProjeto()
    {
        controle = new ControleMidi(&janela);
        auto* layout = new QVBoxLayout(&janela);
        painel = new PainelMusicas(&janela);
        layout->addWidget(painel);
        tracks = FixturesTabela::novaTabela(TabelaProjeto::nomeTracks).release();
        tracks->setParent(&janela);
        layout->addWidget(tracks);
        mixer = new PainelMixers(&janela);
        layout->addWidget(mixer);
    }

    QTableWidget* musicas() const { return painel->tabela(); }

    // Set list e grid com todos os papéis, canais e mapeamentos fora do padrão.
    void preencher(int linhas = 3, int blocos = 1)
    {
        FixturesTabela::montarSetList(*musicas(), linhas);
        FixturesTabela::montarGrid(*tracks, linhas, blocos);
        mixer->sincronizarComTabela(tracks);
        QJsonArray canais = mixer->gravarConfiguracao();
        for (int i = 0; i < canais.size(); ++i) {
            QJsonObject canal = canais.at(i).toObject();
            canal[QStringLiteral("volumeDb")] = -1.5 * i;
            canal[QStringLiteral("pan")] = 10 * i - 30;
            canal[QStringLiteral("mute")] = i % 3 == 1;
            canais[i] = canal;
        }
        mixer->restaurarConfiguracao(canais);
        QJsonObject saidas = painel->gravarSaidas();
        QJsonObject master = saidas.value(QStringLiteral("master")).toObject();
        master[QStringLiteral("volumeDb")] = -4.5;
        saidas[QStringLiteral("master")] = master;
        QJsonObject metronomo = saidas.value(QStringLiteral("metronomo")).toObject();
        metronomo[QStringLiteral("mute")] = true;
        saidas[QStringLiteral("metronomo")] = metronomo;
        painel->lerSaidas(saidas);
        controle->carregarMapeamentos(QJsonArray{
            QJsonObject{{"acao", "play"}, {"nome", "Play"}, {"tipo", 144}, {"canal", 0}, {"controle", 60},
                        {"maximoDb", 6}},
            QJsonObject{{"acao", "stop"}, {"nome", "Stop"}, {"tipo", 176}, {"canal", 9}, {"controle", 20},
                        {"maximoDb", -3.5}}});
    }

    QJsonObject estado() const { return montarEstadoProjeto(musicas(), tracks, mixer); }

    QWidget janela;
    ControleMidi* controle = nullptr;
    PainelMusicas* painel = nullptr;
    QTableWidget* tracks = nullptr;
    PainelMixers* mixer = nullptr;
};
