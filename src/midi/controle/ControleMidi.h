#pragma once
// Controle do programa por controladores MIDI (pedais, caixas de faders, pads,
// teclados): varre as entradas a cada 2000 ms e abre as habilitadas, filtra cada
// mensagem por dispositivo e tipo e a transforma numa ação sobre o controle que
// carrega a propriedade dinâmica "midiAcao" (fader, Mute/Solo, botão) ou num
// pedido de transporte e de set list. Os mapeamentos vêm do projeto; dispositivos
// conhecidos e filtros ficam no grupo "MIDI" das configurações. No modo de
// aprendizado, um filtro de eventos da aplicação arma o controle clicado e a
// próxima mensagem vira o mapeamento dele.
// Thread da interface; só a fila de cada entrada é escrita na thread do sistema MIDI.
#include "midi/controle/BordaMidi.h"
#include "midi/controle/EntradaMidi.h"
#include "midi/controle/MapeamentoMidi.h"

#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QPoint;
class QTimer;
class QWidget;
class SaidasMidi;

class ControleMidi : public QObject
{
    Q_OBJECT
public:
    // Lê e migra as configurações, carrega os mapeamentos antigos, varre uma vez e
    // grava as configurações migradas.
    explicit ControleMidi(QObject* parent = nullptr);
    ~ControleMidi() override;

    // ChaveDispositivoMidi: "%1:%2:%3" de fabricante, produto e nome, e ":" com a
    // ocorrência desse trio na varredura, contada de 0.
    static QString chaveDispositivo(unsigned fabricante, unsigned produto, const QString& nome, int ocorrencia);

    // true quando a varredura achou mudança (e já emitiu atualizada).
    bool varrerEntradas();
    // Varre já e emite atualizada uma só vez, tenha a varredura mudado algo ou não.
    void varrerEAvisar();
    void fecharEntradas();
    // Uma mensagem curta empacotada: status nos bits 0-7, dados nos bits 8-15 e 16-23.
    void processarMensagem(const QString& chave, int mensagem);

    void carregarMapeamentos(const QJsonArray& mapeamentos);
    QJsonArray mapeamentosJson() const;
    void salvarConfiguracao() const;

    // Liga ou desliga o aprendizado (o botão MIDI da barra de transporte); desarma
    // e refaz as molduras nos dois casos.
    void definirAprendizado(bool ativo);
    // Apaga as molduras e, no aprendizado, dá uma a cada controle com "midiAcao".
    void atualizarBordas();

    // Esvazia a ação armada e refaz as molduras; o aprendizado segue como está.
    void desarmar();

    // Diálogo modal de configuração MIDI; enquanto roda, "configurando" fica true
    // e o aprendizado desarmado. Sem lista de saídas, a do processo.
    void abrirConfiguracao(QWidget* parent, SaidasMidi* saidas = nullptr);

    // Filtros de uma entrada; ela fica habilitada quando aceita notas ou CC. Sem
    // gravar nem varrer: quem muda grava e varre depois.
    void definirNotasEntrada(const QString& chave, bool aceita);
    void definirCCEntrada(const QString& chave, bool aceita);
    // Tira as chaves dos conhecidos e dos três conjuntos e grava as configurações.
    void esquecerEntradas(const QStringList& chaves);
    // Tira o mapeamento, desarma, grava, refaz as molduras e emite atualizada.
    void excluirMapeamento(const QString& acao);
    // Teto em décimos de dB do fader de um mapeamento; false, sem mudar nada, sem ele.
    bool definirMaximoFader(const QString& acao, int decimos);

    // Instalado na aplicação: vê todo evento de todo objeto.
    bool eventFilter(QObject* objeto, QEvent* evento) override;

    // Estado lido pelo aprendizado e pelo diálogo de configuração.
    const std::vector<std::unique_ptr<EntradaMidi>>& entradas() const { return entradas_; }
    const QMap<QString, QString>& dispositivosConhecidos() const { return conhecidos_; }
    const QSet<QString>& habilitados() const { return habilitados_; }
    const QSet<QString>& entradasNotas() const { return entradasNotas_; }
    const QSet<QString>& entradasCC() const { return entradasCC_; }
    const QMap<QString, MapeamentoMidi>& mapeamentos() const { return mapeamentos_; }
    const QMap<QString, QString>& nomesAcoes() const { return nomesAcoes_; }

signals:
    void mensagemRecebida();
    void playSolicitado();
    void stopSolicitado();
    void proximaMusicaSolicitada();
    void musicaAnteriorSolicitada();
    void atualizada();
    void mensagemAprendizado(QString mensagem);

private:
    struct Mensagem;

    void lerConfiguracao();
    void abrir(EntradaMidi& entrada, unsigned numero, const QString& nome, int ocorrencia);
    void drenar(EntradaMidi& entrada, quint64 geracao);
    void despachar(const Mensagem& mensagem);
    void executar(const QString& acao, int maximoDb, const Mensagem& mensagem);
    // O primeiro widget cuja "midiAcao" é a ação, ou nulo.
    QWidget* widgetDaAcao(const QString& acao);
    // Captura do aprendizado: a mensagem que chega com uma ação armada.
    void capturar(const MapeamentoMidi& candidato, bool pressao);
    void armar(QWidget* controle, const QString& acao);
    void abrirMenuExclusao(QWidget* controle, const QString& acao, const QPoint& posicaoGlobal);
    void apagarBordas();
    void definirFiltro(QSet<QString>& filtro, const QString& chave, bool aceita);

    std::vector<std::unique_ptr<EntradaMidi>> entradas_;   // da última varredura, na ordem dos números
    QMap<QString, QString> conhecidos_;                    // chave -> nome de todo dispositivo já visto
    QSet<QString> habilitados_;                            // sempre a união dos dois filtros
    QSet<QString> entradasNotas_;
    QSet<QString> entradasCC_;
    QMap<QString, MapeamentoMidi> mapeamentos_;            // por ação, em ordem crescente
    QMap<QString, QString> nomesAcoes_;
    QStringList assinatura_;                               // chave + ":on"/":off" por entrada achada
    // Widgets com "midiAcao" por ação, da última passada por todos os widgets:
    // com milhares deles, a passada custa mais que a mensagem inteira.
    QHash<QString, QPointer<QWidget>> widgetsPorAcao_;

    // Estado do aprendizado.
    bool aprendizado_ = false;
    QString acaoArmada_;
    int tetoCaptura_ = 0;   // décimos de dB dados à captura de um volume
    // Controle e moldura; qualquer um dos dois pode ser apagado por outro dono.
    std::vector<std::pair<QPointer<QWidget>, QPointer<BordaMidi>>> bordas_;

    QTimer* timerVarredura_ = nullptr;
    // Muda a cada fechamento: um aviso ou uma drenagem de entradas já fechadas não age.
    quint64 geracaoEntradas_ = 0;
};
