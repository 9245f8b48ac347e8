#pragma once
// Janela principal sem moldura e o centro do programa: cria a thread de reprodução, o
// cache de áudio, o controle MIDI, o compartilhamento da partitura, a barra de
// transporte e os painéis, e liga cada sinal deles ao que reage. Thread da interface;
// o que roda na thread de reprodução diz isso no próprio método.
//
// A implementação se divide por assunto, todas do mesmo objeto:
//   MainWindow.cpp            construção, ligações e as reações pequenas do construtor
//   MainWindowMoldura.cpp     barra superior, pedidos de abertura, fechamento, bordas
//   MainWindowMenus.cpp       menus, "Áudio..." e o diálogo Sobre
//   MainWindowAsio.cpp        chave do ASIO, vigia e interrupção do áudio pelo diálogo
//   MainWindowReproducao.cpp  o caminho do Play: estado tocando, parada e desmontagem
//   MainWindowProjeto.cpp     comandos de projeto, recentes, título e alterações não salvas

#include "audio/ParametrosAudio.h"
#include "project/DialogosProjeto.h"
#include "project/EstadoComandoArquivo.h"

#include <QJsonObject>
#include <QList>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class BarraSuperior;
class BarraTransporte;
class BusMasterAudio;
class CacheAudio;
class CompartilhamentoPartitura;
class ControleMidi;
class Explorer;
class JanelaPartitura;
class JanelaVideo;
class LeitorAudioCache;
class PainelMixers;
class PainelMusicas;
class PainelTracks;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTableWidget;
class QTableWidgetItem;
class QThread;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QWindow;
class SaidaAsio;
struct PedidoAberturaArquivo;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Abre um projeto ou importa um pacote de música; chamado pelo início (linha de
    // comando) e pelos pedidos de uma segunda cópia, sempre pelo laço de eventos.
    void abrirProjeto(const QString& caminho);

    // Pedido entregue por uma segunda cópia. false quando fica para o tratamento
    // padrão (fora do formato); tratado, agenda a abertura quando o caminho serve.
    bool receberPedidoAbertura(const PedidoAberturaArquivo* pedido);

    // Título "%1%2 - Corvandale": nome do projeto (ou "Projeto sem nome") e a marca
    // de não salvo (sempre sem arquivo; com arquivo, quando o projeto difere do salvo).
    void atualizarTitulo();
    // Uma rajada de mudanças refaz o título uma vez, 150 ms depois da primeira.
    void agendarAtualizacaoTitulo();

    // Caixa informativa modal; os testes a trocam para não ficar num exec().
    using Informar = std::function<void(QWidget* pai, const QString& titulo, const QString& texto)>;
    void definirInformar(Informar informar);

    // Pergunta se o áudio pode ser interrompido para `acao`; true só para
    // "Interromper e continuar". Trocável pelos testes.
    using PerguntarInterrupcao = std::function<bool(QWidget* pai, const QString& acao)>;
    void definirPerguntarInterrupcao(PerguntarInterrupcao perguntar);

    // Perguntas e caixas dos comandos de projeto; trocáveis pelos testes.
    void definirDialogosProjeto(DialogosProjeto dialogos);

signals:
    // Toda abertura pedida, antes de o arquivo ser aberto; a que chega no meio de
    // outro comando de arquivo, só quando ele termina e ela começa.
    void aberturaSolicitada(const QString& caminho);

protected:
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    friend void restaurarGeometria(MainWindow* janela);
    friend class TstJanelaPrincipal;
    friend class TstConstrucaoJanela;
    friend class TstAsioJanela;
    friend class TstVigiaAsio;
    friend class TstComandosProjeto;

    // --- Construção e ligações (MainWindow.cpp) ---
    void montarThreadAudio();
    void enumerarDispositivosAsio();
    void montarMoldura();
    void montarBarraTransporte(QVBoxLayout* layoutCentral);
    void montarPaineis(QVBoxLayout* layoutCentral);
    void ligarTabelas(QTableWidget* musicas, QTableWidget* tracks);
    void ligarDeteccaoAlteracoes(QTableWidget* musicas, QTableWidget* tracks);
    // O grid acompanha as linhas do set list (mesmas linhas lógicas, mesma ordem).
    void inserirLinhaGrid(int linha);
    void duplicarLinhaGrid(int origem, int destino);
    void removerLinhaGrid(int linha);
    void moverLinhaGrid(int logica, int novaVisual);
    void mostrarCaminhoClipe(const QTableWidgetItem* item);
    QTableWidget* tabelaMusicas() const;
    QTableWidget* tabelaTracks() const;

    // --- Moldura (MainWindowMoldura.cpp) ---
    void montarBarraSuperior();
    void completarBarraSuperior(QVBoxLayout* layoutCentral);
    void alternarMaximizada();
    void gravarConfiguracoesJanela() const;

    // --- Menus (MainWindowMenus.cpp) ---
    void montarMenuConfiguracao();
    void montarMenuAjuda();
    void montarMenuArquivo();
    void abrirConfiguracaoAudio();
    void exibirSobre();

    // --- ASIO (MainWindowAsio.cpp) ---
    void alternarAsio(bool ativo);
    // Thread de reprodução, por chamada bloqueante de alternarAsio.
    void aplicarEstadoAsio(bool ativo, const ParametrosAudio& parametros, QString* erro);
    // Posta à thread de reprodução o timer de 1000 ms da vigia.
    void criarVigiaAsio();
    // Thread de reprodução, a cada segundo.
    void vigiarAsio();
    void tratarAsioInativo(std::shared_ptr<SaidaAsio> saida);
    // Fecha e solta a saída na thread de reprodução, esperando.
    void fecharAsio();
    bool consultaAsioEmAndamento() const;
    // Confirmação dada ao diálogo de áudio; `reativar` é do abrirConfiguracaoAudio.
    bool confirmarInterrupcaoAudio(QWidget* pai, const QString& acao, bool& reativar);

    // --- Caminho do Play (MainWindowReproducao.cpp) ---
    // Play, Play no compasso, montagem da execução, saltos e a manutenção do cache
    // entram neste arquivo.
    void pararReproducao(bool limparCache);
    // Thread de reprodução: apaga os leitores e depois para e apaga o bus.
    void encerrarSessaoAudio(const QList<LeitorAudioCache*>& leitoresEncerrados);
    void definirEmReproducao(bool tocando);

    // --- Comandos de projeto (MainWindowProjeto.cpp) ---
    // A importação e a exportação de música e a carga de pastas de áudio também usam
    // comandoArquivo: um comando de arquivo por vez.
    bool novoProjeto();
    void abrirProjetoDialogo();
    void atualizarMenuRecentes();
    void abrirProjetoRecente(const QString& caminho);
    void salvarProjeto();
    bool salvarProjetoComo();
    void registrarProjetoRecente(const QString& caminho);
    QString pastaInicialDialogo() const;
    QJsonObject estadoProjetoAtual() const;
    // true: o comando pendente pode seguir. Também no fechamento da janela.
    bool verificarAlteracoesNaoSalvas();
    // Os corpos de salvar e salvar como, já com a vez do comando.
    void salvarNaVez();
    bool salvarComoNaVez();
    PainelMixers* mixerProjeto() const;

    // --- Janelas da partitura e do vídeo ---
    // Feitas no primeiro uso, sem pai; as ações "Exibir", o standby do vídeo e a
    // rolagem da partitura entram num arquivo próprio.

    // --- Editores de clipe ---
    // O clique duplo numa célula do grid (abrirClipe: partitura, vídeo, CUE, MIDI, o
    // primeiro tipo que casa) entra com as janelas e os editores que ele abre.

    QString caminhoProjeto;
    // O retrato do projeto depois do último novo, abrir, salvar ou salvar como.
    QJsonObject estadoSalvo;
    DialogosProjeto dialogosProjeto = dialogosProjetoPadrao();
    EstadoComandoArquivo comandoArquivo{this, [this](const QString& caminho) { abrirProjeto(caminho); }};
    // O salvar pedido pela pergunta de alterações, dentro do comando que perguntou.
    bool salvandoPelaPergunta = false;

    QThread* threadAudio = nullptr;
    // Vive na thread de reprodução; toda chamada para ela é postada a ele.
    QObject* contextoAudio = nullptr;
    CacheAudio* cacheAudio = nullptr;
    ControleMidi* controleMidi = nullptr;
    CompartilhamentoPartitura* compartilhamento = nullptr;
    BarraTransporte* barraTransporte = nullptr;
    Explorer* explorer = nullptr;
    PainelTracks* painelTracks = nullptr;
    PainelMusicas* painelMusicas = nullptr;

    QAction* acaoNovoProjeto = nullptr;
    QAction* acaoAbrirProjeto = nullptr;
    QMenu* menuRecentes = nullptr;
    QAction* acaoImportarMusica = nullptr;
    QAction* acaoSalvar = nullptr;
    QAction* acaoSalvarComo = nullptr;
    QAction* acaoBuscarMusica = nullptr;
    QAction* acaoAudio = nullptr;
    QAction* acaoMidi = nullptr;
    QAction* acaoExibirPartitura = nullptr;
    QAction* acaoRemoto = nullptr;
    QAction* acaoExibirVideo = nullptr;
    QAction* acaoSobre = nullptr;
    QMenu* menuConfiguracao = nullptr;
    QMenu* menuAjuda = nullptr;
    QMenu* menuArquivo = nullptr;

    QTimer* timerTitulo = nullptr;
    QTimer* timerCache = nullptr;
    QTimer* timerSalto = nullptr;
    QTimer* timerPassos = nullptr;

    // Estado da reprodução, lido e escrito só na thread da interface, menos busMaster
    // e saidaAsio: escritos só na thread de reprodução, em chamadas que a interface
    // espera (ou pela vigia), e lidos aqui só entre elas.
    BusMasterAudio* busMaster = nullptr;
    QList<LeitorAudioCache*> leitores;
    std::shared_ptr<SaidaAsio> saidaAsio;
    bool emPlay = false;
    QPersistentModelIndex linhaEmReproducao;
    QPersistentModelIndex linhaDestino;
    qulonglong compassoAtual = 1;
    qulonglong compassoDestino = 0;
    double tempoDestino = 0.0;
    bool destinoParado = false;
    bool tocarNoCompassoPendente = false;
    qint64 milissegundosAudiveis = 0;
    qint64 duracaoMusicaMs = 0;
    double fatorAndamento = 1.0;
    int colunaVideo = -1;
    QPersistentModelIndex celulaPartitura;
    bool soloMetronomo = false;
    // A última saída que a vigia deu por parada: cada uma é avisada uma só vez.
    // Só a thread de reprodução a toca.
    std::weak_ptr<SaidaAsio> asioAvisado;

    JanelaPartitura* janelaPartitura = nullptr;
    JanelaVideo* janelaVideo = nullptr;

    BarraSuperior* barraSuperior = nullptr;
    QToolButton* btnMenuJanela = nullptr;
    QMenu* menuJanela = nullptr;
    QMenuBar* menuPersonalizado = nullptr;
    QLabel* tituloProjeto = nullptr;
    QToolButton* btnMinimizar = nullptr;
    QToolButton* btnMaximizar = nullptr;
    QToolButton* btnFechar = nullptr;

    // A QWindow que já tem o filtro das bordas (refeita se o Qt trocar a janela nativa).
    QPointer<QWindow> janelaComBordas;
    Informar informar;
    PerguntarInterrupcao perguntarInterrupcao;
};
