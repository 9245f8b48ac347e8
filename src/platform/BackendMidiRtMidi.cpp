#include "platform/BackendMidiRtMidi.h"

#include "platform/ConexaoEntradaMidi.h"
#include "platform/ConexaoSaidaMidi.h"
#include "platform/PlataformaMidi.h"
#include "platform/QuedasJack.h"

#include <QRegularExpression>

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

// Anota a falha relatada pelo RtMidi em vez de deixá-lo lançar ou imprimir.
struct BackendMidiRtMidi::Registro
{
    std::atomic<bool> falhou{false};
    std::atomic<int> tipo{RtMidiError::UNSPECIFIED};
    QString alvo;                       // nome do destino na lista; fixo após a abertura
    std::atomic<bool> ausente{false};   // o destino saiu da lista: a conexão está morta
};

bool SoltarRtMidi::orfao() const
{
    return jack && QuedasJack::atual() != quedas;
}

void SoltarRtMidi::operator()(RtMidiIn* rt) const
{
    if (!orfao())
        delete rt;
}

void SoltarRtMidi::operator()(RtMidiOut* rt) const
{
    if (!orfao())
        delete rt;
}

namespace {

using RegistroErro = BackendMidiRtMidi::Registro;
template <class Rt>
using Ponteiro = BackendMidiRtMidi::Ponteiro<Rt>;

// Cria o objeto RtMidi do sistema com a contagem de quedas de antes de abrir o
// cliente: uma queda no meio conta contra ele, e o objeto só fica para trás.
template <class Rt>
Ponteiro<Rt> criarRtMidi(bool jack)
{
    const SoltarRtMidi soltar{jack, QuedasJack::atual()};
    return Ponteiro<Rt>(new Rt(jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA,
                               PlataformaMidi::nomeCliente().toStdString()),
                        soltar);
}

void anotarErro(RtMidiError::Type tipo, const std::string& /*texto*/, void* dados)
{
    if (tipo == RtMidiError::DEBUG_WARNING)
        return;
    auto* registro = static_cast<RegistroErro*>(dados);
    registro->tipo.store(tipo, std::memory_order_relaxed);
    registro->falhou.store(true, std::memory_order_relaxed);
}

struct Porta
{
    QString nome;
    unsigned indiceRtMidi = 0;
};

// Portas de um objeto RtMidi, sem as nossas, com o sufixo numérico do ALSA
// ("14:0") retirado, ordenadas pelo nome; iguais mantêm a ordem do sistema.
std::vector<Porta> listar(RtMidi& rt)
{
    static const QRegularExpression sufixoAlsa(QStringLiteral("\\s+\\d+:\\d+$"));
    static const QRegularExpression nossa(
        QStringLiteral("^%1(-\\d+)?:").arg(QRegularExpression::escape(PlataformaMidi::nomeCliente())));
    std::vector<Porta> portas;
    try {
        const unsigned total = rt.getPortCount();
        for (unsigned i = 0; i < total; ++i) {
            QString nome = QString::fromStdString(rt.getPortName(i));
            nome.remove(sufixoAlsa);
            nome = nome.trimmed();
            // Porta que sumiu entre a contagem e a leitura do nome: fora da lista.
            if (nome.isEmpty() || nossa.match(nome).hasMatch())
                continue;
            portas.push_back({nome, i});
        }
    } catch (...) {
        portas.clear();
    }
    std::stable_sort(portas.begin(), portas.end(), [](const Porta& a, const Porta& b) {
        const int semCaixa = a.nome.compare(b.nome, Qt::CaseInsensitive);
        return semCaixa != 0 ? semCaixa < 0 : a.nome.compare(b.nome) < 0;
    });
    return portas;
}

QStringList nomes(const std::vector<Porta>& portas)
{
    QStringList lista;
    lista.reserve(int(portas.size()));
    for (const Porta& p : portas)
        lista.append(p.nome);
    return lista;
}

class ConexaoRtMidi : public ConexaoSaidaMidi
{
public:
    explicit ConexaoRtMidi(Ponteiro<RtMidiOut> saida, std::shared_ptr<RegistroErro> registro)
        : saida_(std::move(saida)), registro_(std::move(registro))
    {
    }

    ~ConexaoRtMidi() override
    {
        if (!saida_.get_deleter().orfao()) {
            try {
                saida_->closePort();
            } catch (...) {
            }
        }
        saida_.reset();
    }

    bool enviar(const unsigned char* dados, std::size_t tamanho) override
    {
        if (registro_->ausente.load(std::memory_order_relaxed) || saida_.get_deleter().orfao()) {
            // Como um aparelho desligado: o envio falha e continua falhando.
            registro_->tipo.store(RtMidiError::INVALID_DEVICE, std::memory_order_relaxed);
            registro_->falhou.store(true, std::memory_order_relaxed);
            return false;
        }
        registro_->falhou.store(false, std::memory_order_relaxed);
        try {
            saida_->sendMessage(dados, tamanho);
        } catch (const RtMidiError& e) {
            registro_->tipo.store(e.getType(), std::memory_order_relaxed);
            registro_->falhou.store(true, std::memory_order_relaxed);
        } catch (...) {
            registro_->tipo.store(RtMidiError::UNSPECIFIED, std::memory_order_relaxed);
            registro_->falhou.store(true, std::memory_order_relaxed);
        }
        return !registro_->falhou.load(std::memory_order_relaxed);
    }

    QString erro() const override
    {
        return registro_->falhou.load(std::memory_order_relaxed)
                   ? BackendMidiRtMidi::textoErro(registro_->tipo.load(std::memory_order_relaxed))
                   : QString();
    }

private:
    Ponteiro<RtMidiOut> saida_;
    std::shared_ptr<RegistroErro> registro_;   // endereço fixo: é o userData do retorno de erro
};

// Chamado pelo RtMidi na thread dele (no JACK, dentro do ciclo do servidor): só
// confere e empacota na fila, sem alocar, travar ou chamar o Qt.
void receberRtMidi(double /*instante*/, std::vector<unsigned char>* mensagem, void* dados)
{
    if (mensagem)
        static_cast<FilaEntradaMidi*>(dados)->receber(mensagem->data(), mensagem->size());
}

class ConexaoEntradaRtMidi : public ConexaoEntradaMidi
{
public:
    ConexaoEntradaRtMidi(Ponteiro<RtMidiIn> entrada, std::shared_ptr<RegistroErro> registro)
        : entrada_(std::move(entrada)), registro_(std::move(registro))
    {
        entrada_->setCallback(&receberRtMidi, &fila_);
        entrada_->ignoreTypes(true, true, true);
    }

    ~ConexaoEntradaRtMidi() override
    {
        // Destruir o RtMidiIn junta a thread do ALSA ou fecha o cliente JACK: daí em
        // diante o callback não roda mais, e a fila (da base) pode ir depois. Órfão
        // de um servidor que caiu, o cliente já não tem thread.
        if (!entrada_.get_deleter().orfao()) {
            try {
                entrada_->closePort();
            } catch (...) {
            }
        }
        entrada_.reset();
    }

    RtMidiIn& rtMidi() { return *entrada_; }

private:
    Ponteiro<RtMidiIn> entrada_;
    std::shared_ptr<RegistroErro> registro_;   // userData do retorno de erro, que pode vir da thread do ALSA
};

// Registro de erro dos objetos só de listagem (a falha ali vira lista vazia).
RegistroErro registroListagem;

} // namespace

BackendMidiRtMidi::BackendMidiRtMidi(const QString& sistema)
    : jack_(sistema == QLatin1String("jack"))
{
}

BackendMidiRtMidi::~BackendMidiRtMidi() = default;

QString BackendMidiRtMidi::textoErro(int tipo)
{
    switch (tipo) {
    case RtMidiError::WARNING: return QStringLiteral("O sistema MIDI recusou a operação.");
    case RtMidiError::NO_DEVICES_FOUND: return QStringLiteral("Nenhum dispositivo MIDI foi encontrado.");
    case RtMidiError::INVALID_DEVICE: return QStringLiteral("Dispositivo MIDI inválido ou ausente.");
    case RtMidiError::MEMORY_ERROR: return QStringLiteral("Memória insuficiente para o sistema MIDI.");
    case RtMidiError::INVALID_PARAMETER: return QStringLiteral("Parâmetro inválido para o sistema MIDI.");
    case RtMidiError::INVALID_USE: return QStringLiteral("Uso inválido do sistema MIDI.");
    case RtMidiError::DRIVER_ERROR: return QStringLiteral("Erro no driver MIDI do sistema.");
    case RtMidiError::SYSTEM_ERROR: return QStringLiteral("Erro do sistema ao acessar o MIDI.");
    case RtMidiError::THREAD_ERROR: return QStringLiteral("Erro de thread no sistema MIDI.");
    default: return QStringLiteral("Erro desconhecido no sistema MIDI.");
    }
}

namespace {

// Lista pelo objeto fixo de listagem, criado no primeiro uso. Se o sistema está
// indisponível agora, o objeto é descartado e a próxima varredura tenta de novo.
template <class Rt>
QStringList listarCom(Ponteiro<Rt>& objeto, bool jack)
{
    try {
        // Depois de uma queda do servidor o cliente velho não lista mais nada.
        if (objeto && objeto.get_deleter().orfao())
            objeto.reset();
        if (!objeto) {
            objeto = criarRtMidi<Rt>(jack);
            objeto->setErrorCallback(&anotarErro, &registroListagem);
        }
        return nomes(listar(*objeto));
    } catch (...) {
        objeto.reset();
        return {};
    }
}

} // namespace

QStringList BackendMidiRtMidi::saidas()
{
    std::lock_guard trava(trava_);
    const QStringList lista = listarCom(listaSaidas_, jack_);
    std::erase_if(conexoes_, [&lista](const std::weak_ptr<Registro>& fraco) {
        const std::shared_ptr<Registro> registro = fraco.lock();
        if (!registro)
            return true;
        if (!lista.contains(registro->alvo))
            registro->ausente.store(true, std::memory_order_relaxed);
        return false;
    });
    return lista;
}

QStringList BackendMidiRtMidi::entradas()
{
    std::lock_guard trava(trava_);
    return listarCom(listaEntradas_, jack_);
}

namespace {

// Cria o objeto RtMidi que vai abrir e confere, pela lista dele, que o número ainda
// aponta o dispositivo esperado: o índice do RtMidi tem de corresponder ao conferido.
template <class Rt>
Ponteiro<Rt> criarConferido(bool jack, RegistroErro& registro, unsigned numero, const QString& nome,
                            int ocorrencia, const char* ausente, Porta& porta, QString& erro)
{
    Ponteiro<Rt> rt;
    try {
        rt = criarRtMidi<Rt>(jack);
        rt->setErrorCallback(&anotarErro, &registro);
    } catch (const RtMidiError& e) {
        erro = BackendMidiRtMidi::textoErro(e.getType());
        return nullptr;
    } catch (...) {
        erro = BackendMidiRtMidi::textoErro(RtMidiError::UNSPECIFIED);
        return nullptr;
    }
    const std::vector<Porta> portas = listar(*rt);
    if (numero >= portas.size()) {
        erro = QStringLiteral("Dispositivo MIDI %1 não encontrado.").arg(numero);
        return nullptr;
    }
    if (!nome.isEmpty()) {
        const QStringList lista = nomes(portas);
        if (lista.at(int(numero)) != nome || PlataformaMidi::ocorrencia(lista, int(numero)) != ocorrencia) {
            erro = QString::fromUtf8(ausente).arg(nome);
            return nullptr;
        }
    }
    porta = portas[numero];
    return rt;
}

// Abre a porta e confere o que o RtMidi anotou; texto vazio em sucesso.
QString abrirPorta(RtMidi& rt, const Porta& porta, const char* nomePorta, RegistroErro& registro)
{
    registro.falhou.store(false, std::memory_order_relaxed);
    try {
        rt.openPort(porta.indiceRtMidi, nomePorta);
    } catch (const RtMidiError& e) {
        return BackendMidiRtMidi::textoErro(e.getType());
    } catch (...) {
        return BackendMidiRtMidi::textoErro(RtMidiError::UNSPECIFIED);
    }
    if (registro.falhou.load(std::memory_order_relaxed) || !rt.isPortOpen())
        return BackendMidiRtMidi::textoErro(registro.falhou.load(std::memory_order_relaxed)
                                                ? registro.tipo.load(std::memory_order_relaxed)
                                                : int(RtMidiError::DRIVER_ERROR));
    return {};
}

template <class Conexao>
std::unique_ptr<Conexao> falhar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return nullptr;
}

} // namespace

std::unique_ptr<ConexaoSaidaMidi> BackendMidiRtMidi::abrirSaida(unsigned numero, const QString& nome,
                                                                int ocorrencia, QString* erro)
{
    std::lock_guard trava(trava_);
    auto registro = std::make_shared<RegistroErro>();
    Porta porta;
    QString texto;
    Ponteiro<RtMidiOut> saida = criarConferido<RtMidiOut>(
        jack_, *registro, numero, nome, ocorrencia, "A saída MIDI \"%1\" não está mais disponível.", porta, texto);
    if (!saida)
        return falhar<ConexaoSaidaMidi>(erro, texto);
    registro->alvo = porta.nome;
    texto = abrirPorta(*saida, porta, "saida", *registro);
    if (!texto.isEmpty())
        return falhar<ConexaoSaidaMidi>(erro, texto);
    conexoes_.push_back(registro);
    return std::make_unique<ConexaoRtMidi>(std::move(saida), std::move(registro));
}

std::unique_ptr<ConexaoEntradaMidi> BackendMidiRtMidi::abrirEntrada(unsigned numero, const QString& nome,
                                                                    int ocorrencia, QString* erro)
{
    std::lock_guard trava(trava_);
    auto registro = std::make_shared<RegistroErro>();
    Porta porta;
    QString texto;
    Ponteiro<RtMidiIn> rt = criarConferido<RtMidiIn>(
        jack_, *registro, numero, nome, ocorrencia, "A entrada MIDI \"%1\" não está mais disponível.", porta,
        texto);
    if (!rt)
        return falhar<ConexaoEntradaMidi>(erro, texto);
    registro->alvo = porta.nome;
    auto conexao = std::make_unique<ConexaoEntradaRtMidi>(std::move(rt), registro);
    if (!conexao->fila().valida())
        return falhar<ConexaoEntradaMidi>(erro, QStringLiteral("Não foi possível criar a fila da entrada MIDI."));
    texto = abrirPorta(conexao->rtMidi(), porta, "entrada", *registro);
    if (!texto.isEmpty())
        return falhar<ConexaoEntradaMidi>(erro, texto);
    return conexao;
}
