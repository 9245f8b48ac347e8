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
//   MainWindowEditores.cpp    piano roll e editor de CUE abertos numa célula do grid
//   MainWindowAsio.cpp        chave do ASIO, vigia e interrupção do áudio pelo diálogo
//   MainWindowReproducao.cpp  o caminho do Play: Play, montagem, estado tocando, Stop, cache
//                             e saltos
//   MainWindowProjeto.cpp     comandos de projeto, recentes, título e alterações não salvas
//   MainWindowNavegacao.cpp   passos pelo set list e a busca de música
//   MainWindowEventos.cpp     o filtro de eventos da aplicação: título, roda, teclas
//   MainWindowArquivos.cpp    arquivos ausentes, arquivo e pasta de stems do explorer
//   MainWindowPacotes.cpp     exportação e importação de uma música (pacotes .cvdlm)
//   MainWindowJanelas.cpp     janelas da partitura e do vídeo e o clique duplo no grid

#include "app/NavegacaoSetList.h"
#include "audio/ParametrosAudio.h"
#include "playback/JanelaReproducao.h"
#include "project/CarregamentoPastaAudios.h"
#include "project/DialogosProjeto.h"
#include "project/EstadoComandoArquivo.h"

#include <QJsonObject>
#include <QList>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class ArquivosProjeto;
class BarraSuperior;
class BarraTransporte;
class BusMasterAudio;
class CacheAudio;
class CompartilhamentoPartitura;
class ControleMidi;
class Explorer;
class GeradorCueAudio;
class JanelaPartitura;
class JanelaVideo;
class LeitorAudioCache;
class PainelMixers;
class PainelMusicas;
class PainelTracks;
class QAction;
class QKeyEvent;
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
struct DialogosPacotes;
class SaidasMidi;
struct ParametrosBusMaster;
struct ParametrosTrackAudio;
struct PedidoAberturaArquivo;
struct TrackMidiReproducao;

class MainWindow : public QMainWindow, private JanelaReproducao {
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
    // Filtro de toda a aplicação, instalado depois do aprendizado MIDI para rodar antes
    // dele (MainWindowEventos.cpp).
    bool eventFilter(QObject* objeto, QEvent* evento) override;

    // Exporta a linha lógica do set list para um pacote de música.
    void exportarMusica(int linha);
    // Importa um pacote de música; um caminho vazio pergunta pelo arquivo.
    void importarMusica(const QString& caminho);
    // Troca as caixas e os seletores dos dois comandos (os testes).
    void definirDialogosPacotes(const DialogosPacotes& dialogos);

    // Faz a janela de vídeo no primeiro uso, sem pai; os testes dão uma com tocadores
    // que eles olham. Vazia: a janela com os tocadores do Qt Multimedia.
    using FabricaJanelaVideo = std::function<JanelaVideo*()>;
    void definirFabricaJanelaVideo(FabricaJanelaVideo fabrica);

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
    friend class TstEditoresJanela;
    friend class TstConstrucaoJanela;
    friend class TstAsioJanela;
    friend class TstVigiaAsio;
    friend class TstComandosProjeto;
    friend class TstNavegacaoJanela;
    friend class TstEventosJanela;
    friend class TstAudioEmUso;
    friend class TstArquivosJanela;
    friend class TstPacotesJanela;
    friend class TstReproducaoJanela;
    friend class TstJanelasPartituraVideo;
    friend class TstShowCompleto;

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
    // Configuração aplicada: as saídas novas chegam ao bus que está tocando.
    void reaplicarConfiguracaoAudio();

    // --- Caminho do Play (MainWindowReproducao.cpp) ---
    void reproduzirMusica();
    void tocarNoCompasso(qulonglong compasso);
    void pararMusica();
    void pararReproducao(bool limparCache);
    // Thread de reprodução: apaga os leitores e depois para e apaga o bus.
    void encerrarSessaoAudio(const QList<LeitorAudioCache*>& leitoresEncerrados);
    void definirEmReproducao(bool tocando);
    // Só o áudio da música selecionada (e da tocando) fica no cache; com preaquecer,
    // a selecionada já começa a decodificar.
    void manterCacheSelecao(bool preaquecer);
    // Thread de reprodução, cada uma numa chamada bloqueante do Play.
    void montarBusMaster(const ParametrosBusMaster& parametros);
    void montarSequenciador(PainelMixers* mixer, const QList<TrackMidiReproducao>& tracks,
                            const ParametrosAudio& parametros, SaidasMidi* saidasMidi);
    void montarBusGrupo(PainelMixers* mixer, int coluna, const QString& idGrupo, const QString& rota, int volume,
                        int pan, bool silenciada);
    void montarSaidaCue(int volume, int pan, bool silenciada, int coluna, const QString& rota,
                        std::shared_ptr<GeradorCueAudio> gerador, PainelMixers* mixer);
    void montarLeitorTrack(ParametrosTrackAudio& parametros);
    // Saltos: parado movem só a posição mostrada; tocando, um alvo que timerSalto aplica.
    void irParaCompasso(qulonglong compasso);
    void passoCompasso(int direcao);
    void passoTempo(int passos, bool emCompassos);
    void aplicarSalto();
    // O tempo na música do destino pedido: a mesma conta no preparo e no salto, para
    // o salto reaproveitar as leituras preparadas no clique.
    double segundosDoSalto() const;
    // Começa a preparar nos leitores o destino pedido enquanto o timer do salto corre.
    void anteciparSalto();
    std::shared_ptr<std::atomic<quint64>> ultimoSaltoAntecipado = std::make_shared<std::atomic<quint64>>(0);
    // A linha de um pedido de salto: a tocando, ou a selecionada parado.
    QPersistentModelIndex linhaDoPedido() const;
    // BPM e compasso da linha na barra de transporte, para as contas dos passos parado.
    void mostrarTempoDaLinha(const QPersistentModelIndex& linha);
    // Parado: o destino fica como a posição mostrada, no primeiro tempo do compasso alvo.
    void mostrarCompassoParado(const QPersistentModelIndex& linha);
    // O que a execução conta à janela (JanelaReproducao).
    QObject* objetoJanela() override;
    BusMasterAudio* busAtual() const override;
    bool emReproducao() const override;
    void compassoReproduzido(qulonglong compasso) override;
    void duracaoReproduzida(qint64 milissegundos) override;
    void saltoReproduzido(qint64 milissegundos, qulonglong compasso, int tempo) override;
    void tempoReproduzido(qint64 milissegundos) override;
    void falhaReproducao(const QString& mensagem) override;
    void avisoReproducao(const QString& mensagem, int milissegundos) override;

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
    // --- Set list (MainWindowNavegacao.cpp) ---
    // O timer dos passos, o clique no set list, o modelo refeito, os pedidos do controle
    // MIDI e dos botões do set list.
    void ligarPassosMusica(QTableWidget* musicas);
    void agendarPassoMusica(int delta);
    void buscarMusica();

    // --- Eventos da aplicação (MainWindowEventos.cpp) ---
    void agendarTituloPorInteracao(QObject* objeto);
    void sincronizarBotaoJanela(QObject* objeto);
    bool tratarTeclaGlobal(QKeyEvent* evento);

    // --- Arquivos dos clipes (MainWindowArquivos.cpp) ---
    // A verificação de arquivos ausentes, por último na construção, com a reação ao Play.
    void montarArquivosProjeto(QTableWidget* tracks);
    // Arquivo ativado no explorer: na célula atual do grid, se couber na track.
    void carregarAudioNaCelula(const QString& caminho);
    // Pasta ativada no explorer: os stems dela na música selecionada.
    void carregarPastaAudios(const QString& pasta);

    // --- Pacotes de música (MainWindowPacotes.cpp) ---
    const DialogosPacotes& dialogosDosPacotes();

    // --- Janelas da partitura e do vídeo (MainWindowJanelas.cpp) ---
    // Feitas no primeiro uso, sem pai, guardadas e apagadas com a janela principal.
    // Ações "Exibir Partitura" e "Exibir Vídeo": fecham a janela visível, senão a
    // abrem com a música selecionada (ou a que toca).
    void exibirPartitura();
    void exibirVideo();
    JanelaPartitura* criarJanelaPartitura();
    // true quando o PDF da célula abriu; com respeitarMute, canal mutado não abre.
    bool abrirPartituraDaCelula(int linha, int coluna, bool respeitarMute);
    // Rolagem automática pelo tempo audível, só tocando a música da partitura aberta.
    void acompanharPartitura(qint64 milissegundos);
    // A primeira partitura não mutada da música, na ordem visual, vai aos celulares.
    void compartilharPartituraDaMusica(int linha);
    // Play: partitura compartilhada, a primeira partitura não mutada na janela e o vídeo
    // da música a partir de `milissegundos`.
    void exibirPartituraEVideoDaMusica(int linha, qint64 milissegundos);
    void abrirJanelaVideo();
    // true quando a janela aceitou o vídeo da célula; com mostrar (clique duplo),
    // nada muda durante o Play.
    bool carregarVideoDaCelula(int linha, int coluna, bool mostrar);
    // O vídeo da música que toca, posto em `milissegundos`; define colunaVideo.
    void iniciarVideoDaMusica(int linha, qint64 milissegundos, bool mostrar);
    // Standby, mutes e Mute do canal da primeira coluna de vídeo para a janela.
    void atualizarStandbyVideo();

    // --- Editores de clipe (MainWindowEditores.cpp) ---
    // Chamados pelo clique duplo numa célula MIDI ou CUE; modais sobre a célula, o
    // Salvar com o clipe mudado o grava de volta.
    void abrirPianoRoll(int linha, int coluna);
    void abrirEditorCue(int linha, int coluna);

    // --- Clique duplo numa célula do grid (MainWindowJanelas.cpp) ---
    // Partitura, vídeo, CUE, MIDI: o primeiro tipo que casa; áudio e grupo, nada.
    void abrirClipe(int linha, int coluna);

    QString caminhoProjeto;
    // O retrato do projeto depois do último novo, abrir, salvar ou salvar como.
    QJsonObject estadoSalvo;
    DialogosProjeto dialogosProjeto = dialogosProjetoPadrao();
    EstadoComandoArquivo comandoArquivo{this, [this](const QString& caminho) { abrirProjeto(caminho); }};
    // O salvar pedido pela pergunta de alterações, dentro do comando que perguntou.
    bool salvandoPelaPergunta = false;
    // Feito no primeiro uso, com as caixas de verdade, quando ninguém os trocou.
    std::shared_ptr<DialogosPacotes> dialogosPacotes;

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
    ArquivosProjeto* arquivosProjeto = nullptr;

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
    // Partilhada com os tratadores dos passos, que a capturam.
    std::shared_ptr<FilaPassos> filaPassos = std::make_shared<FilaPassos>();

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
    // Caixas da carga de uma pasta de stems; vazias são as de verdade (os testes trocam).
    DialogosPastaAudios dialogosPastaAudios;
    FabricaJanelaVideo fabricaJanelaVideo;
};
