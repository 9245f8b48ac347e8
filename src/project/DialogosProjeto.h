#pragma once
// As perguntas e caixas dos comandos de projeto da janela principal. Cada uma é
// uma função trocável: os testes respondem sem entrar num laço modal.
// Thread da interface.
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

enum class RespostaAlteracoes { Salvar, Descartar, Cancelar };

struct DialogosProjeto {
    // "Alterações não salvas"; fechar a caixa vale Cancelar.
    std::function<RespostaAlteracoes(QWidget* pai)> perguntarAlteracoes;
    // "Abrir projeto" e "Salvar projeto como" a partir da pasta; vazio quando cancelado.
    std::function<QString(QWidget* pai, const QString& pasta)> escolherProjetoAbrir;
    std::function<QString(QWidget* pai, const QString& pasta)> escolherProjetoSalvar;
    // "Confirmar substituição": true só com "Sim".
    std::function<bool(QWidget* pai)> confirmarSubstituicao;
    // Caixa modal com OK.
    std::function<void(QWidget* pai, QMessageBox::Icon icone, const QString& titulo, const QString& texto)> avisar;
};

// As caixas de verdade.
DialogosProjeto dialogosProjetoPadrao();
