#pragma once
// Diálogo "Configuração MIDI": todo dispositivo MIDI conhecido numa linha por nome
// de exibição, entradas e saídas lado a lado, com os filtros de notas e CC, a saída
// de notas e o clock; a lista de mapeamentos com exclusão e teto do fader; e o
// esquecimento de aparelhos desconectados. Trabalha sobre o ControleMidi (entradas)
// e a SaidasMidi (saídas) e se refaz a cada mudança deles. ControleMidi::abrirConfiguracao
// o monta e roda. Thread da interface.
#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class ControleMidi;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class SaidasMidi;

// Pergunta o teto do fader em dB partindo do atual; vazio quando cancelada.
// Trocável para que os testes não parem num laço modal.
using PerguntaMaximoFader = std::function<std::optional<double>(QWidget* pai, double atualDb)>;
std::optional<double> perguntarMaximoFader(QWidget* pai, double atualDb);

class DialogoMidi : public QDialog
{
    Q_OBJECT
public:
    // Papéis do item da coluna 0 de cada linha e do item de cada mapeamento.
    enum Papel {
        PapelEntradas = Qt::UserRole,   // chaves de entrada com esse nome
        PapelSaidas,                    // ids de saída com esse nome
        PapelPresente,                  // algum deles achado pela última varredura
        PapelAcao = Qt::UserRole,       // no item da lista: a ação do mapeamento
    };

    DialogoMidi(ControleMidi& controle, SaidasMidi& saidas, QWidget* pai);

    void definirPerguntaMaximo(PerguntaMaximoFader pergunta);

    // Refaz a árvore e a lista a partir do controle e das saídas.
    void preencher();

private:
    void aplicarCaixa(QTreeWidgetItem* item, int coluna);
    void abrirMenuDispositivo(const QPoint& posicao);
    void esquecerDispositivo(const QStringList& chaves, const QStringList& ids);
    void excluirSelecionado();
    void definirMaximoSelecionado();
    void atualizarBotaoMaximo();

    ControleMidi& controle_;
    SaidasMidi& saidas_;
    PerguntaMaximoFader perguntaMaximo_ = perguntarMaximoFader;

    QLabel* informacao_ = nullptr;
    QTreeWidget* arvore_ = nullptr;
    QListWidget* lista_ = nullptr;
    QPushButton* botaoMaximo_ = nullptr;
    // Preenchimento depois do evento corrente: as saídas avisam de dentro dos
    // próprios setters, chamados enquanto a árvore trata a caixa clicada.
    QTimer* preenchimentoAdiado_ = nullptr;
};
