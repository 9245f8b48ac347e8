#include "midi/controle/ControleMidi.h"

#include "audio/Arredondamento.h"
#include "midi/ConfiguracaoMidi.h"
#include "midi/SaidasMidi.h"
#include "midi/controle/DialogoMidi.h"
#include "platform/PlataformaMidi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QJsonObject>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QSlider>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QVarLengthArray>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Uma mensagem já classificada pelos passos de processarMensagem.
struct ControleMidi::Mensagem
{
    int tipo = 0;     // tipo do mapeamento: 144, 176, 250, 251 ou 252
    int canal = 0;
    int numero = 0;
    int valor = 0;    // segundo byte de dados, 0..127
    bool pressao = false;
    bool notaDesligada = false;
};

namespace {

const char* const propriedadeAcao = "midiAcao";

// Cores das molduras do aprendizado.
const QLatin1String corArmado("#ffd166");    // esperando a mensagem
const QLatin1String corMapeado("#55d6a0");
const QLatin1String corLivre("#b994ff");

// "midiAcao" do objeto, vazia quando não há. A lista de nomes dinâmicos é
// compartilhada (sem cópia) e quase sempre vazia; property() procuraria antes
// entre as dezenas de propriedades da classe.
QString acaoDe(const QObject* objeto)
{
    if (!objeto->dynamicPropertyNames().contains(propriedadeAcao))
        return {};
    return objeto->property(propriedadeAcao).toString();
}

bool acaoDeFader(const QString& acao)
{
    return acao.endsWith(QLatin1String("/volume")) || acao.endsWith(QLatin1String("/pan"));
}

// Inteiro de um valor JSON; ausente, não número ou com fração lê -1.
int inteiroJson(const QJsonValue& valor)
{
    if (!valor.isDouble())
        return -1;
    const double numero = valor.toDouble();
    if (numero != std::floor(numero) || numero < std::numeric_limits<int>::min()
        || numero > std::numeric_limits<int>::max())
        return -1;
    return int(numero);
}

bool tipoMapeavel(int tipo)
{
    return tipo == 144 || tipo == 176 || tipo == 250 || tipo == 251 || tipo == 252;
}

// Grupos de versões que guardavam um mapeamento por ação de transporte e set list.
const char* const gruposAntigos[] = {"play", "stop", "anterior", "proxima"};

} // namespace

ControleMidi::ControleMidi(QObject* parent)
    : QObject(parent)
{
    lerConfiguracao();
    timerVarredura_ = new QTimer(this);
    connect(timerVarredura_, &QTimer::timeout, this, &ControleMidi::varrerEntradas);
    timerVarredura_->start(2000);
    if (QCoreApplication* aplicacao = QCoreApplication::instance())
        aplicacao->installEventFilter(this);
    varrerEntradas();
    salvarConfiguracao();
}

ControleMidi::~ControleMidi()
{
    if (QCoreApplication* aplicacao = QCoreApplication::instance())
        aplicacao->removeEventFilter(this);
    // Sai do aprendizado sem avisar: quem ouve a mensagem pode já estar sendo destruído.
    aprendizado_ = false;
    acaoArmada_.clear();
    apagarBordas();
    timerVarredura_->stop();
    fecharEntradas();
}

QString ControleMidi::chaveDispositivo(unsigned fabricante, unsigned produto, const QString& nome, int ocorrencia)
{
    // Uma só passada: um "%1" no nome do aparelho não é tomado por marcador.
    return QStringLiteral("%1:%2:%3:%4")
        .arg(QString::number(fabricante), QString::number(produto), nome, QString::number(ocorrencia));
}

void ControleMidi::lerConfiguracao()
{
    QJsonArray antigos;
    {
        QSettings configuracao = ConfiguracaoMidi::abrir();
        configuracao.beginGroup(QStringLiteral("MIDI"));
        habilitados_ = ConfiguracaoMidi::lerConjunto(configuracao, QStringLiteral("habilitados"));
        if (!configuracao.contains(QStringLiteral("entradasNotas"))
            && !configuracao.contains(QStringLiteral("entradasCC"))) {
            // Versão sem filtros: as habilitadas recebiam notas e CC.
            entradasNotas_ = habilitados_;
            entradasCC_ = habilitados_;
        } else {
            entradasNotas_ = ConfiguracaoMidi::lerConjunto(configuracao, QStringLiteral("entradasNotas"));
            entradasCC_ = ConfiguracaoMidi::lerConjunto(configuracao, QStringLiteral("entradasCC"));
        }
        habilitados_ = entradasNotas_ | entradasCC_;

        conhecidos_ = ConfiguracaoMidi::lerConhecidos(configuracao, QStringLiteral("dispositivos"));

        const int mapeamentos = configuracao.beginReadArray(QStringLiteral("mapeamentos"));
        for (int i = 0; i < mapeamentos; ++i) {
            configuracao.setArrayIndex(i);
            QJsonObject antigo;
            for (const char* chave : {"acao", "nome", "dispositivo"})
                antigo.insert(QLatin1String(chave), configuracao.value(QLatin1String(chave)).toString());
            for (const char* chave : {"tipo", "canal", "controle"})
                antigo.insert(QLatin1String(chave), configuracao.value(QLatin1String(chave)).toInt());
            antigos.append(antigo);
        }
        configuracao.endArray();

        if (antigos.isEmpty()) {
            for (const char* grupo : gruposAntigos) {
                configuracao.beginGroup(QLatin1String(grupo));
                if (configuracao.contains(QStringLiteral("dispositivo"))) {
                    QJsonObject antigo;
                    antigo.insert(QStringLiteral("acao"), QLatin1String(grupo));
                    antigo.insert(QStringLiteral("nome"), QLatin1String(grupo));
                    antigo.insert(QStringLiteral("dispositivo"),
                                  configuracao.value(QStringLiteral("dispositivo")).toString());
                    for (const char* chave : {"tipo", "canal", "controle"})
                        antigo.insert(QLatin1String(chave), configuracao.value(QLatin1String(chave)).toInt());
                    antigos.append(antigo);
                }
                configuracao.endGroup();
            }
        }
        configuracao.endGroup();
    }
    // Ficam só na memória até o próximo salvamento do projeto; a gravação do
    // construtor tira as chaves antigas das configurações.
    carregarMapeamentos(antigos);
}

void ControleMidi::salvarConfiguracao() const
{
    QSettings configuracao = ConfiguracaoMidi::abrir();
    configuracao.beginGroup(QStringLiteral("MIDI"));
    configuracao.setValue(QStringLiteral("habilitados"), ConfiguracaoMidi::ordenada(entradasNotas_ | entradasCC_));
    configuracao.setValue(QStringLiteral("entradasNotas"), ConfiguracaoMidi::ordenada(entradasNotas_));
    configuracao.setValue(QStringLiteral("entradasCC"), ConfiguracaoMidi::ordenada(entradasCC_));
    ConfiguracaoMidi::gravarConhecidos(configuracao, QStringLiteral("dispositivos"), conhecidos_);
    configuracao.remove(QStringLiteral("mapeamentos"));
    for (const char* grupo : gruposAntigos)
        configuracao.remove(QLatin1String(grupo));
    configuracao.endGroup();
}

bool ControleMidi::varrerEntradas()
{
    Q_ASSERT(QThread::currentThread() == thread());
    struct Achada
    {
        QString chave;
        QString nome;
        unsigned numero;
        int ocorrencia;
    };
    const QStringList nomes = PlataformaMidi::entradas();
    std::vector<Achada> achadas;
    achadas.reserve(std::size_t(nomes.size()));
    QHash<QString, int> ocorrencias;
    QStringList assinatura;
    for (int numero = 0; numero < nomes.size(); ++numero) {
        const QString& nome = nomes.at(numero);
        // O sistema MIDI daqui não informa fabricante nem produto: o trio é 0, 0 e o nome.
        const int ocorrencia = ocorrencias[nome]++;
        const QString chave = chaveDispositivo(0, 0, nome, ocorrencia);
        conhecidos_.insert(chave, nome);
        assinatura.append(chave + (habilitados_.contains(chave) ? QLatin1String(":on") : QLatin1String(":off")));
        achadas.push_back({chave, nome, unsigned(numero), ocorrencia});
    }
    if (assinatura == assinatura_)
        return false;

    fecharEntradas();
    assinatura_ = assinatura;
    for (const Achada& achada : achadas) {
        auto entrada = std::make_unique<EntradaMidi>();
        entrada->dono = this;
        entrada->chave = achada.chave;
        if (habilitados_.contains(achada.chave))
            abrir(*entrada, achada.numero, achada.nome, achada.ocorrencia);
        entradas_.push_back(std::move(entrada));
    }
    salvarConfiguracao();
    emit atualizada();
    return true;
}

void ControleMidi::varrerEAvisar()
{
    if (!varrerEntradas())
        emit atualizada();
}

void ControleMidi::abrir(EntradaMidi& entrada, unsigned numero, const QString& nome, int ocorrencia)
{
    QString erro;
    // A plataforma conta as ocorrências de 1 em diante, como nas saídas.
    entrada.entrada = PlataformaMidi::abrirEntrada(numero, nome, ocorrencia + 1, &erro);
    if (!entrada.entrada) {
        entrada.erro = erro.isEmpty() ? QStringLiteral("Não foi possível abrir a entrada MIDI.") : erro;
        return;
    }
    // Uma mensagem chegada antes do aviso existir já deixou o descritor legível.
    entrada.aviso = new QSocketNotifier(entrada.entrada->fila().descritor(), QSocketNotifier::Read, this);
    EntradaMidi* registro = &entrada;
    const quint64 geracao = geracaoEntradas_;
    connect(entrada.aviso, &QSocketNotifier::activated, this,
            [this, registro, geracao] { drenar(*registro, geracao); });
}

void ControleMidi::fecharEntradas()
{
    ++geracaoEntradas_;
    // A lista fica vazia: a próxima varredura não a acha igual e reabre as habilitadas.
    assinatura_.clear();
    for (const std::unique_ptr<EntradaMidi>& entrada : entradas_) {
        if (entrada->aviso) {
            // Desligado antes de o descritor fechar; apagado depois, pois pode ser
            // ele quem está emitindo agora (uma ação que fecha as entradas).
            entrada->aviso->setEnabled(false);
            entrada->aviso->deleteLater();
            entrada->aviso = nullptr;
        }
        // Para o dispositivo (o callback não roda mais) e só então solta a fila.
        entrada->entrada.reset();
    }
    entradas_.clear();
}

void ControleMidi::drenar(EntradaMidi& entrada, quint64 geracao)
{
    if (geracao != geracaoEntradas_ || !entrada.entrada)
        return;
    FilaEntradaMidi& fila = entrada.entrada->fila();
    fila.limparAviso();
    // Cópia: uma ação pode fechar as entradas, e com elas este registro.
    const QString chave = entrada.chave;
    const QPointer<ControleMidi> vivo(this);
    quint32 mensagem = 0;
    while (fila.retirar(mensagem)) {
        processarMensagem(chave, int(mensagem));
        if (!vivo || geracao != geracaoEntradas_)
            return;
    }
}

void ControleMidi::processarMensagem(const QString& chave, int mensagem)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!habilitados_.contains(chave))
        return;
    const quint32 bytes = quint32(mensagem);
    const int status = int(bytes & 0xFF);
    const int dado1 = int((bytes >> 8) & 0xFF);
    const int dado2 = int((bytes >> 16) & 0xFF);
    // Um dado acima de 127 não vem de um aparelho e levaria um fader além do teto.
    if (dado1 > 127 || dado2 > 127)
        return;
    const bool doCanal = status < 0xF0;
    const int tipo = doCanal ? (status & 0xF0) : status;
    const int canal = doCanal ? (status & 0x0F) : 0;
    const bool nota = tipo == 0x80 || tipo == 0x90;
    if (nota && !entradasNotas_.contains(chave))
        return;
    if (tipo == 0xB0 && !entradasCC_.contains(chave))
        return;

    emit mensagemRecebida();

    Mensagem m;
    m.tipo = nota ? 144 : tipo;
    if (!tipoMapeavel(m.tipo))
        return;
    const bool transporte = m.tipo >= 250;
    m.canal = canal;
    m.numero = transporte ? 0 : dado1;
    m.valor = dado2;
    m.notaDesligada = tipo == 0x80;
    m.pressao = !m.notaDesligada && (transporte || m.valor != 0);

    if (!acaoArmada_.isEmpty()) {
        const int teto = acaoArmada_.endsWith(QLatin1String("/volume")) ? tetoCaptura_ : 60;
        capturar({chave, m.tipo, m.canal, m.numero, teto}, m.pressao);
        return;
    }
    if (aprendizado_ || property("configurando").toBool())
        return;
    despachar(m);
}

void ControleMidi::capturar(const MapeamentoMidi& candidato, bool pressao)
{
    const bool fader = acaoDeFader(acaoArmada_);
    const bool cc = candidato.tipo == 176;
    // Um fader aprende o CC em qualquer valor: o knob pode estar todo abaixado.
    if (!pressao && !(fader && cc))
        return;
    if (fader && !cc) {
        emit mensagemAprendizado(QStringLiteral("Mova um fader ou knob MIDI que envie CC para mapear este controle."));
        return;
    }
    const QString acao = acaoArmada_;
    mapeamentos_.insert(acao, candidato);
    const auto nome = nomesAcoes_.constFind(acao);
    emit mensagemAprendizado(QStringLiteral("Mapeado: ") + (nome != nomesAcoes_.cend() ? *nome : acao)
                             + QStringLiteral(". Clique em outro controle ou desative MIDI."));
    acaoArmada_.clear();
    salvarConfiguracao();
    atualizarBordas();
    emit atualizada();
}

void ControleMidi::definirAprendizado(bool ativo)
{
    Q_ASSERT(QThread::currentThread() == thread());
    aprendizado_ = ativo;
    acaoArmada_.clear();
    atualizarBordas();
    emit mensagemAprendizado(
        ativo ? QStringLiteral("MIDI: clique em Play, Stop, volume, pan, mute ou solo e envie uma mensagem. "
                               "Clique direito para excluir.")
              : QStringLiteral("Modo de aprendizado MIDI desativado."));
}

void ControleMidi::desarmar()
{
    acaoArmada_.clear();
    atualizarBordas();
}

void ControleMidi::abrirConfiguracao(QWidget* parent, SaidasMidi* saidas)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Com "configurando", mensagens não agem e cliques não armam durante o exec.
    setProperty("configurando", true);
    desarmar();
    {
        DialogoMidi dialogo(*this, saidas ? *saidas : *SaidasMidi::instancia(), parent);
        dialogo.exec();
    }
    desarmar();
    setProperty("configurando", false);
}

void ControleMidi::definirFiltro(QSet<QString>& filtro, const QString& chave, bool aceita)
{
    if (aceita)
        filtro.insert(chave);
    else
        filtro.remove(chave);
    if (entradasNotas_.contains(chave) || entradasCC_.contains(chave))
        habilitados_.insert(chave);
    else
        habilitados_.remove(chave);
}

void ControleMidi::definirNotasEntrada(const QString& chave, bool aceita)
{
    definirFiltro(entradasNotas_, chave, aceita);
}

void ControleMidi::definirCCEntrada(const QString& chave, bool aceita)
{
    definirFiltro(entradasCC_, chave, aceita);
}

void ControleMidi::esquecerEntradas(const QStringList& chaves)
{
    for (const QString& chave : chaves) {
        conhecidos_.remove(chave);
        habilitados_.remove(chave);
        entradasNotas_.remove(chave);
        entradasCC_.remove(chave);
    }
    salvarConfiguracao();
}

bool ControleMidi::definirMaximoFader(const QString& acao, int decimos)
{
    const auto mapeamento = mapeamentos_.find(acao);
    if (mapeamento == mapeamentos_.end())
        return false;
    mapeamento->maximoDb = std::clamp(decimos, -600, 60);
    emit atualizada();
    return true;
}

void ControleMidi::apagarBordas()
{
    for (const auto& [controle, borda] : bordas_)
        delete borda.data();
    bordas_.clear();
}

void ControleMidi::atualizarBordas()
{
    apagarBordas();
    if (!aprendizado_)
        return;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* controle : widgets) {
        const QString acao = acaoDe(controle);
        if (acao.isEmpty())
            continue;
        const QLatin1String cor = acao == acaoArmada_ ? corArmado : mapeamentos_.contains(acao) ? corMapeado : corLivre;
        auto* borda = new BordaMidi(QColor(cor), controle);
        borda->setGeometry(controle->rect());
        // Num controle oculto a moldura fica visível para ele e aparece quando ele aparecer.
        borda->show();
        borda->raise();
        bordas_.emplace_back(controle, borda);
    }
}

bool ControleMidi::eventFilter(QObject* objeto, QEvent* evento)
{
    // Fora do aprendizado a lista está vazia: um teste de tipo e um de estado por evento.
    const QEvent::Type tipo = evento->type();
    if (tipo == QEvent::Resize) {
        for (const auto& [controle, borda] : bordas_)
            if (borda && controle == objeto)
                borda->setGeometry(controle->rect());
    }
    if (!aprendizado_)
        return false;
    // Só estes eventos são retidos; os outros seguem sem que a ação seja lida.
    switch (tipo) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        break;
    default:
        return false;
    }
    // "configurando": o diálogo MIDI está aberto e os cliques vão aos controles.
    if (property("configurando").toBool() || !objeto->isWidgetType())
        return false;
    const QString acao = acaoDe(objeto);
    if (acao.isEmpty())
        return false;
    auto* controle = static_cast<QWidget*>(objeto);
    if (tipo == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<const QMouseEvent*>(evento);
        if (mouse->button() == Qt::RightButton)
            abrirMenuExclusao(controle, acao, mouse->globalPosition().toPoint());
        else if (mouse->button() == Qt::LeftButton)
            armar(controle, acao);
    }
    // O controle não reage enquanto o aprendizado está ligado.
    return true;
}

void ControleMidi::armar(QWidget* controle, const QString& acao)
{
    tetoCaptura_ = 0;
    acaoArmada_ = acao;
    const QString nome = controle->property("midiNome").toString();
    nomesAcoes_.insert(acao, nome);
    atualizarBordas();
    emit mensagemAprendizado(QStringLiteral("Aguardando MIDI para ") + nome
                             + (qobject_cast<QSlider*>(controle) ? QStringLiteral(": mova um fader/knob (CC).")
                                                                 : QStringLiteral(": pressione uma nota ou botão (CC).")));
}

void ControleMidi::abrirMenuExclusao(QWidget* controle, const QString& acao, const QPoint& posicaoGlobal)
{
    // popup, não exec: o controle pode ser apagado com o menu aberto (um mixer
    // refeito); o menu, filho dele, some junto, e a ação copiada não toca o controle.
    auto* menu = new QMenu(controle);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* excluir = menu->addAction(QStringLiteral("Excluir mapeamento MIDI"));
    excluir->setEnabled(mapeamentos_.contains(acao));
    connect(excluir, &QAction::triggered, this, [this, acao] { excluirMapeamento(acao); });
    menu->popup(posicaoGlobal);
}

void ControleMidi::excluirMapeamento(const QString& acao)
{
    mapeamentos_.remove(acao);
    acaoArmada_.clear();
    salvarConfiguracao();
    atualizarBordas();
    emit atualizada();
}

void ControleMidi::despachar(const Mensagem& mensagem)
{
    // Copiadas antes de agir: uma ação pode trocar a tabela (um projeto aberto).
    QVarLengthArray<std::pair<QString, int>, 8> acoes;
    for (auto it = mapeamentos_.cbegin(); it != mapeamentos_.cend(); ++it)
        if (it->tipo == mensagem.tipo && it->canal == mensagem.canal && it->numero == mensagem.numero)
            acoes.append({it.key(), it->maximoDb});
    const QPointer<ControleMidi> vivo(this);
    for (const auto& [acao, maximoDb] : acoes) {
        executar(acao, maximoDb, mensagem);
        if (!vivo)
            return;
    }
}

QWidget* ControleMidi::widgetDaAcao(const QString& acao)
{
    // Acerto conferido: o widget ainda existe e ainda carrega a ação.
    const QPointer<QWidget> guardado = widgetsPorAcao_.value(acao);
    if (guardado && guardado->property(propriedadeAcao).toString() == acao)
        return guardado;

    // Falha: o índice é refeito numa passada por todos os widgets, guardando o
    // primeiro de cada ação.
    widgetsPorAcao_.clear();
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        const QString id = acaoDe(widget);
        if (!id.isEmpty() && !widgetsPorAcao_.contains(id))
            widgetsPorAcao_.insert(id, widget);
    }
    return widgetsPorAcao_.value(acao);
}

void ControleMidi::executar(const QString& acao, int maximoDb, const Mensagem& mensagem)
{
    if (acao == QLatin1String("proxima") || acao == QLatin1String("anterior")) {
        if (!mensagem.pressao)
            return;
        if (acao == QLatin1String("proxima"))
            emit proximaMusicaSolicitada();
        else
            emit musicaAnteriorSolicitada();
        return;
    }

    QWidget* widget = widgetDaAcao(acao);
    if (auto* slider = qobject_cast<QSlider*>(widget)) {
        if (mensagem.tipo != 176)
            return;
        const int minimo = slider->minimum();
        const int maximo = slider->maximum();
        const int topo = acao.endsWith(QLatin1String("/volume")) ? std::max(minimo, std::min(maximo, maximoDb))
                                                                 : maximo;
        const qint64 produto = qint64(topo - minimo) * mensagem.valor;
        slider->setValue(minimo + int(arredondarAfastandoDoZero(double(produto) / 127.0)));
        return;
    }

    auto* botao = qobject_cast<QAbstractButton*>(widget);
    if (acao.endsWith(QLatin1String("/mute")) || acao.endsWith(QLatin1String("/solo"))) {
        // Segue o controlador (bit 6 do valor), sem alternar: pad segurado ou botão com trava.
        if (botao)
            botao->setChecked(!mensagem.notaDesligada && mensagem.valor >= 64);
        return;
    }

    if (!mensagem.pressao)
        return;
    if (botao)
        botao->click();
    else if (acao == QLatin1String("play"))
        emit playSolicitado();
    else if (acao == QLatin1String("stop"))
        emit stopSolicitado();
}

void ControleMidi::carregarMapeamentos(const QJsonArray& mapeamentos)
{
    Q_ASSERT(QThread::currentThread() == thread());
    mapeamentos_.clear();
    nomesAcoes_.clear();
    acaoArmada_.clear();
    for (const QJsonValue& elemento : mapeamentos) {
        if (!elemento.isObject())
            continue;
        const QJsonObject objeto = elemento.toObject();
        const QString acao = objeto.value(QStringLiteral("acao")).toString();
        const QString dispositivo = objeto.value(QStringLiteral("dispositivo")).toString();
        const int tipo = inteiroJson(objeto.value(QStringLiteral("tipo")));
        const int canal = inteiroJson(objeto.value(QStringLiteral("canal")));
        const int numero = inteiroJson(objeto.value(QStringLiteral("controle")));
        if (acao.isEmpty() || canal < 0 || canal > 15 || numero < 0 || numero > 127 || !tipoMapeavel(tipo))
            continue;

        const QJsonValue maximo = objeto.value(QStringLiteral("maximoDb"));
        const double db = std::clamp(maximo.isDouble() ? maximo.toDouble() : 6.0, -60.0, 6.0);
        mapeamentos_.insert(acao, {dispositivo, tipo, canal, numero, int(arredondarAfastandoDoZero(db * 10.0))});
        const QJsonValue nome = objeto.value(QStringLiteral("nome"));
        nomesAcoes_.insert(acao, nome.isString() ? nome.toString() : acao);

        if (!dispositivo.isEmpty() && !conhecidos_.contains(dispositivo)) {
            const QJsonValue nomeDispositivo = objeto.value(QStringLiteral("nomeDispositivo"));
            conhecidos_.insert(dispositivo, nomeDispositivo.isString() ? nomeDispositivo.toString() : dispositivo);
        }
    }
    atualizarBordas();
    emit atualizada();
}

QJsonArray ControleMidi::mapeamentosJson() const
{
    QJsonArray lista;
    for (auto it = mapeamentos_.cbegin(); it != mapeamentos_.cend(); ++it) {
        const auto nome = nomesAcoes_.constFind(it.key());
        QJsonObject objeto;
        objeto.insert(QStringLiteral("acao"), it.key());
        objeto.insert(QStringLiteral("nome"), nome != nomesAcoes_.cend() ? *nome : it.key());
        objeto.insert(QStringLiteral("tipo"), it->tipo);
        objeto.insert(QStringLiteral("canal"), it->canal);
        objeto.insert(QStringLiteral("controle"), it->numero);
        objeto.insert(QStringLiteral("maximoDb"), it->maximoDb / 10.0);
        lista.append(objeto);
    }
    return lista;
}
