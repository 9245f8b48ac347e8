#pragma once
// Painel explorador de arquivos: as pastas-base do usuário (configuração
// "Browser/..."), a árvore da pasta-base escolhida, a busca por nome em todas elas
// numa thread curta e a ativação por clique duplo. Thread da interface; a única
// outra é a da busca, esperada no destrutor.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class ArvoreExplorer;
class ModeloArquivos;
class ModeloSistemaExplorer;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QThread;
class QTimer;
class QToolButton;
struct ResultadoBusca;

class Explorer : public QWidget {
    Q_OBJECT

public:
    explicit Explorer(QWidget* parent = nullptr);
    ~Explorer() override;

    // Troca a lista inteira: vazios e repetidos caem, relativos partem da pasta
    // corrente, ausentes ficam marcados; escolhe `selecionada` (ou a primeira),
    // grava as duas configurações e mostra a pasta.
    void definirPastasBase(const QStringList& pastas, const QString& selecionada);
    QString pastaBaseSelecionada() const;
    QStringList pastasBase() const { return m_pastasBase; }

    // Diálogo de escolha de pasta do "+": (pai, título, pasta inicial) → pasta ou
    // vazio. Os testes trocam o diálogo nativo por uma resposta pronta.
    using EscolhaPasta = std::function<QString(QWidget* pai, const QString& titulo, const QString& inicio)>;
    void definirEscolhaPasta(EscolhaPasta escolha) { escolhaPasta = std::move(escolha); }

signals:
    // Emitidos por um temporizador de zero, depois que o clique duplo foi tratado.
    void audioFileActivated(QString caminho);
    void audioFolderActivated(QString caminho);

private:
    void aplicarPastaBase(int indice);
    void aplicarOrdenacao();
    void textoBuscaAlterado();
    void iniciarBusca();
    void ativarItem(const QModelIndex& indice);
    void adicionarPastaBase();
    void removerPastaBase();
    void mostrarPastaBase(const QString& caminho);
    void ajustarLarguraArvore(const QModelIndex& pai, int primeira, int ultima);
    void ajustarLarguraResultados(const QModelIndex& pai, int primeira, int ultima);
    void receberLote(qint64 geracao, const QList<ResultadoBusca>& lote);
    void atualizarStatusBusca(qint64 geracao, int contadorResultados, int pastasPesquisadas);
    void buscaTerminada(qint64 geracao);
    void emitirDepois(void (Explorer::*sinal)(QString), const QString& caminho);

    ModeloSistemaExplorer* modeloArvore = nullptr;
    ArvoreExplorer* arvore = nullptr;
    QComboBox* comboPastas = nullptr;
    QComboBox* comboOrdenacao = nullptr;
    QToolButton* botaoRemover = nullptr;
    QLineEdit* campoBusca = nullptr;
    QLabel* rotuloStatus = nullptr;
    ArvoreExplorer* arvoreResultados = nullptr;
    ModeloArquivos* modeloResultados = nullptr;
    QTimer* temporizadorBusca = nullptr;
    QThread* threadBusca = nullptr; // a busca em curso; nula entre buscas
    QStringList m_pastasBase;       // normalizadas, sem repetição, na ordem da lista
    QString pastaAtual;             // raiz da árvore; vazia quando nenhuma pasta aparece
    qint64 geracaoBusca = 0;        // sobe a cada mudança do texto; lotes de outra geração caem
    EscolhaPasta escolhaPasta;
};
