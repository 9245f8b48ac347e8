#pragma once
// As caixas e os seletores de arquivo da exportação e da importação de uma música
// pela janela principal, trocáveis para que os testes não parem num laço modal.
// dialogosPacotesPadrao() dá os de verdade. Thread da interface.

#include "project/ImportacaoMusica.h"

#include <QString>

#include <functional>

class QWidget;

struct DialogosPacotes {
    enum class TipoExportacao { Cancelar, SomenteDados, Completa };
    // "Como deseja exportar a música?"
    std::function<TipoExportacao(QWidget* pai)> tipoExportacao;
    // O seletor de gravação, com o caminho proposto; vazio quando cancelado.
    std::function<QString(QWidget* pai, const QString& proposta)> caminhoExportacao;
    // "Substituir música exportada": true só para Sim.
    std::function<bool(QWidget* pai, const QString& caminho)> substituirExportada;
    // O seletor de abertura, a partir da pasta dada; vazio quando cancelado.
    std::function<QString(QWidget* pai, const QString& inicio)> caminhoImportacao;
    // Caixa de aviso com um botão OK.
    std::function<void(QWidget* pai, const QString& titulo, const QString& texto)> avisar;
    // As perguntas do meio da importação; funções vazias usam as caixas de verdade.
    PerguntasImportacao perguntasImportacao;
};

DialogosPacotes dialogosPacotesPadrao();
