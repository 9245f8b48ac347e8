#pragma once
// As caixas dos comandos de projeto trocadas por respostas prontas, que anotam o
// que foi perguntado: nenhum teste da janela fica preso num exec().
#include "project/DialogosProjeto.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct DialogosGravados {
    struct Aviso {
        QMessageBox::Icon icone;
        QString titulo;
        QString texto;
    };

    // Respostas da pergunta de alterações, uma por vez; sem mais nenhuma, Cancelar.
    QList<RespostaAlteracoes> respostas;
    // Roda dentro da pergunta, antes da resposta: o laço modal de verdade também
    // deixaria o resto do programa andar aqui.
    std::function<void()> durantePergunta;
    QString abrir;
    QString salvar;
    bool substituir = false;

    int perguntas = 0;
    int dialogosAbrir = 0;
    int dialogosSalvar = 0;
    int confirmacoes = 0;
    QStringList pastasDialogo;
    QList<Aviso> avisos;

    DialogosProjeto dialogos()
    {
        DialogosProjeto d;
        d.perguntarAlteracoes = [this](QWidget*) {
            ++perguntas;
            if (durantePergunta)
                durantePergunta();
            return respostas.isEmpty() ? RespostaAlteracoes::Cancelar : respostas.takeFirst();
        };
        d.escolherProjetoAbrir = [this](QWidget*, const QString& pasta) {
            ++dialogosAbrir;
            pastasDialogo << pasta;
            return abrir;
        };
        d.escolherProjetoSalvar = [this](QWidget*, const QString& pasta) {
            ++dialogosSalvar;
            pastasDialogo << pasta;
            return salvar;
        };
        d.confirmarSubstituicao = [this](QWidget*) {
            ++confirmacoes;
            return substituir;
        };
        d.avisar = [this](QWidget*, QMessageBox::Icon icone, const QString& titulo, const QString& texto) {
            avisos.append({icone, titulo, texto});
        };
        return d;
    }
};
