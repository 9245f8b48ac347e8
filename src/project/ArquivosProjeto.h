#pragma once
// Vigia das referências de arquivo do grid de tracks: depois de cada mudança do
// grid, da abertura de um projeto e do Play, confere numa thread curta se os
// arquivos existem, marca as células ausentes (que o grid pinta pulsando) e
// mostra o botão com a contagem; o botão pesquisa os ausentes nas pastas-base.
// Thread da interface; só o trabalho no disco roda na thread de cada passe.

#include "project/BuscaArquivos.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class Explorer;
class QTableWidget;
class QThread;
class QTimer;
class QToolButton;
class QWidget;

class ArquivosProjeto : public QObject {
    Q_OBJECT

public:
    ArquivosProjeto(QTableWidget* tabela, Explorer* explorer, QToolButton* botao, QObject* parent);
    // Sobe a geração e espera o passe em curso, que para na próxima entrada: nenhuma
    // thread sobrevive a quem ela relata.
    ~ArquivosProjeto() override;

    // Uma linha de música (0 ou mais) ou o grid inteiro (negativa). Pedidos a
    // menos de 300 ms um do outro viram um passe, com o escopo do último.
    void agendarVerificacao(int linha);
    // Começa um passe, ou o deixa pendente quando outro está em curso.
    void executar(bool pesquisar);
    // Reação ao Play: numa chamada de atraso zero, quando `linhaEmReproducao` dá
    // uma linha (0 ou mais), verifica só essa música.
    void verificarAposPlay(std::function<int()> linhaEmReproducao);

    bool emExecucao() const { return m_emExecucao; }
    bool verificacaoAgendada() const;

    // Caixas do botão e do fim da pesquisa; vazias usam as de verdade. Os testes
    // as trocam por respostas prontas.
    using Pergunta = std::function<bool(QWidget* pai, const QString& titulo, const QString& texto)>;
    using Informacao = std::function<void(QWidget* pai, const QString& titulo, const QString& texto)>;
    void definirDialogos(Pergunta pergunta, Informacao informacao);

private:
    void tempoEsgotado();
    void aplicarResultado(const QList<ReferenciaArquivo>& referencias, quint64 geracaoPasse,
                          const std::shared_ptr<const ResultadoArquivos>& resultado, bool pesquisar);
    void atualizarIndicador();
    void pulsar();
    void botaoClicado();

    QTableWidget* m_tabela;
    QPointer<Explorer> m_explorer;
    QPointer<QToolButton> m_botao;
    QTimer* m_espera;
    QTimer* m_pulso;
    QElapsedTimer m_relogioPulso;
    // Compartilhado com a thread do passe, que ainda o lê se este objeto some.
    std::shared_ptr<std::atomic<quint64>> m_geracao;
    QPointer<QThread> m_thread;
    bool m_emExecucao = false;
    bool m_verificacaoPendente = false;
    bool m_pesquisaPendente = false;
    bool m_todasLinhas = true;
    QPersistentModelIndex m_linhaSolicitada;
    Pergunta m_pergunta;
    Informacao m_informacao;
};
