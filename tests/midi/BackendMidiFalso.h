/*
 * Stands in for the system's MIDI devices: the test adds named outputs and inputs to a back end,
 * and code that opens them by number, name and occurrence gets a connection sharing the same
 * device object. Bytes sent to an output are stored in its device, where the test reads them back
 * or orders failures. Bytes injected into an input go out to the queue of each connection open on
 * it. The back end's mutex guards the lists, and each device has its own mutex, taken after the
 * back end's when an input is opened.
 */
#pragma once
// Back end MIDI em memória para os testes de lógica: dispositivos que se ligam e
// desligam, mensagens gravadas por dispositivo, falhas de envio sob encomenda, e
// entradas que mandam bytes pela mesma fila das entradas reais.
#include "platform/BackendMidi.h"
#include "platform/ConexaoEntradaMidi.h"
#include "platform/ConexaoSaidaMidi.h"
#include "platform/PlataformaMidi.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

struct DispositivoFalso
{
    explicit DispositivoFalso(const QString& n) : nome(n) {}

    const QString nome;
    std::atomic<int> aberturas{0};
    std::atomic<int> fechamentos{0};
    // Each refused send uses up one: with 2 here, the next two sends return false and the third is
    // recorded.
    std::atomic<int> falharProximos{0};     // os próximos n envios falham
    std::atomic<bool> falharClock{false};    // só o byte 0xF8 falha
    std::atomic<bool> recusarAbertura{false};

    // Guards only the messages; the counters and failure switches are atomic and can be changed
    // without it. Mutable so that the const readers can lock.
    mutable std::mutex trava;
    std::vector<std::vector<unsigned char>> mensagens;

    // Both counters only go up, so a reopening stays visible: 2 openings and 1 closing give 1 open
    // now.
    int abertasAgora() const { return aberturas - fechamentos; }
    // The copy is complete before the lock is released, so the test can walk it while another
    // thread keeps sending.
    std::vector<std::vector<unsigned char>> copia() const
    {
        std::lock_guard t(trava);
        return mensagens;
    }
    // Compares the whole first byte, channel included, for messages of any length: 0x90 does not
    // count a 0x91.
    int contar(unsigned char status) const
    {
        std::lock_guard t(trava);
        int n = 0;
        for (const auto& m : mensagens)
            n += (!m.empty() && m[0] == status);
        return n;
    }
    // Só Note On e Note Off: o fechamento do aparelho ainda manda o reset dos canais.
    std::vector<std::vector<unsigned char>> notas() const
    {
        std::lock_guard t(trava);
        std::vector<std::vector<unsigned char>> so;
        for (const auto& m : mensagens)
            if (m.size() == 3 && ((m[0] & 0xF0) == 0x90 || (m[0] & 0xF0) == 0x80))
                so.push_back(m);
        return so;
    }
    // Ignores the channel: 0x93 & 0xF0 gives 0x90. Only three-byte messages count, so a two-byte
    // program change never does.
    int contarTipo(unsigned char tipo) const   // nibble alto: 0x90, 0x80, 0xB0
    {
        std::lock_guard t(trava);
        int n = 0;
        for (const auto& m : mensagens)
            n += (m.size() == 3 && (m[0] & 0xF0) == tipo);
        return n;
    }
    // Forgets the messages only; opening counts and pending failures stay as they were.
    void limpar()
    {
        std::lock_guard t(trava);
        mensagens.clear();
    }
};

class ConexaoFalsa : public ConexaoSaidaMidi
{
public:
    // Counting here means that a refused opening, which never builds a connection, leaves the
    // counter alone.
    explicit ConexaoFalsa(std::shared_ptr<DispositivoFalso> d) : d_(std::move(d)) { ++d_->aberturas; }
    ~ConexaoFalsa() override { ++d_->fechamentos; }

    // Refused messages are not recorded. The ordered failures come first, so a clock byte also
    // uses one up; the text in erro_ stays after a later successful send.
    bool enviar(const unsigned char* dados, std::size_t tamanho) override
    {
        if (d_->falharProximos > 0) {
            --d_->falharProximos;
            erro_ = QStringLiteral("Envio recusado.");
            return false;
        }
        if (tamanho == 1 && dados[0] == 0xF8 && d_->falharClock) {
            erro_ = QStringLiteral("Envio recusado.");
            return false;
        }
        std::lock_guard t(d_->trava);
        d_->mensagens.emplace_back(dados, dados + tamanho);
        return true;
    }
    QString erro() const override { return erro_; }

private:
    // Shared ownership: a device removed from the back end keeps recording through connections
    // already open.
    std::shared_ptr<DispositivoFalso> d_;
    QString erro_;
};

class ConexaoEntradaFalsa;

struct EntradaFalsa
{
    explicit EntradaFalsa(const QString& n) : nome(n) {}

    const QString nome;
    std::atomic<int> aberturas{0};
    std::atomic<int> fechamentos{0};
    std::atomic<bool> recusarAbertura{false};

    int abertasAgora() const { return aberturas - fechamentos; }
    // Como o aparelho mandando bytes: vão, na thread de quem chama (o "sistema"),
    // para a fila de cada conexão aberta com ele.
    inline void enviar(std::vector<unsigned char> bytes);

    std::mutex trava;
    // Non-owning pointers, valid because each connection adds itself when built and leaves when
    // destroyed, both under trava.
    std::vector<ConexaoEntradaFalsa*> abertas;
};

class ConexaoEntradaFalsa : public ConexaoEntradaMidi
{
public:
    explicit ConexaoEntradaFalsa(std::shared_ptr<EntradaFalsa> d) : d_(std::move(d))
    {
        std::lock_guard t(d_->trava);
        d_->abertas.push_back(this);
        ++d_->aberturas;
    }
    // Leaving the list under the lock waits for any delivery in progress, so enviar never reaches
    // a destroyed connection. d_ is released only after this body, so the mutex outlives the lock.
    ~ConexaoEntradaFalsa() override
    {
        std::lock_guard t(d_->trava);
        std::erase(d_->abertas, this);
        ++d_->fechamentos;
    }

private:
    std::shared_ptr<EntradaFalsa> d_;
};

// Defined here because fila() needs the complete connection class. The lock is held during
// delivery and is not recursive: nothing run by receber may open or close a connection to this
// same input on this thread.
void EntradaFalsa::enviar(std::vector<unsigned char> bytes)
{
    std::lock_guard t(trava);
    for (ConexaoEntradaFalsa* conexao : abertas)
        conexao->fila().receber(bytes.data(), bytes.size());
}

class BackendMidiFalso : public BackendMidi
{
public:
    std::shared_ptr<DispositivoFalso> adicionar(const QString& nome) { return inserir(dispositivos_, nome); }
    void remover(const std::shared_ptr<DispositivoFalso>& d) { retirar(dispositivos_, d); }
    QStringList saidas() override
    {
        std::lock_guard t(trava_);
        return nomesDe(dispositivos_);
    }
    std::shared_ptr<EntradaFalsa> adicionarEntrada(const QString& nome) { return inserir(entradas_, nome); }
    void removerEntrada(const std::shared_ptr<EntradaFalsa>& d) { retirar(entradas_, d); }
    QStringList entradas() override
    {
        std::lock_guard t(trava_);
        return nomesDe(entradas_);
    }
    std::unique_ptr<ConexaoSaidaMidi> abrirSaida(unsigned numero, const QString& nome, int ocorrencia,
                                                 QString* erro) override
    {
        std::lock_guard t(trava_);
        return abrir<ConexaoFalsa>(dispositivos_, numero, nome, ocorrencia,
                                   "A saída MIDI \"%1\" não está mais disponível.", erro);
    }
    std::unique_ptr<ConexaoEntradaMidi> abrirEntrada(unsigned numero, const QString& nome, int ocorrencia,
                                                     QString* erro) override
    {
        std::lock_guard t(trava_);
        return abrir<ConexaoEntradaFalsa>(entradas_, numero, nome, ocorrencia,
                                          "A entrada MIDI \"%1\" não está mais disponível.", erro);
    }

private:
    template <class D>
    std::shared_ptr<D> inserir(std::vector<std::shared_ptr<D>>& lista, const QString& nome)
    {
        std::lock_guard t(trava_);
        auto d = std::make_shared<D>(nome);
        lista.push_back(d);
        return d;
    }
    // Compares pointers, not names, so of two devices with the same name only the given one
    // leaves. Those after it move down one number.
    template <class D>
    void retirar(std::vector<std::shared_ptr<D>>& lista, const std::shared_ptr<D>& d)
    {
        std::lock_guard t(trava_);
        std::erase(lista, d);
    }
    // Takes no lock: callers already hold trava_, which is not recursive.
    template <class D>
    static QStringList nomesDe(const std::vector<std::shared_ptr<D>>& lista)
    {
        QStringList nomes;
        for (const auto& d : lista)
            nomes.append(d->nome);
        return nomes;
    }
    // A mesma conferência do back end real: número na lista, nome e ocorrência.
    template <class Conexao, class D>
    static std::unique_ptr<Conexao> abrir(const std::vector<std::shared_ptr<D>>& lista, unsigned numero,
                                          const QString& nome, int ocorrencia, const char* ausente, QString* erro)
    {
        auto falhar = [erro](const QString& texto) -> std::unique_ptr<Conexao> {
            if (erro)
                *erro = texto;
            return nullptr;
        };
        const QStringList nomes = nomesDe(lista);
        // Must come before nomes.at and lista[numero], which need a valid index.
        if (numero >= lista.size())
            return falhar(QStringLiteral("Dispositivo MIDI %1 não encontrado.").arg(numero));
        // Catches a list that changed since the number was chosen: with A and B, removing A puts B
        // at 0, and opening 0 as "A" fails. An empty name skips the check and opens by number
        // alone.
        if (!nome.isEmpty()
            && (nomes.at(int(numero)) != nome || PlataformaMidi::ocorrencia(nomes, int(numero)) != ocorrencia))
            return falhar(QString::fromUtf8(ausente).arg(nome));
        const auto& d = lista[numero];
        // Checked last, so a missing or swapped device reports its own error even when refusal is
        // on.
        if (d->recusarAbertura)
            return falhar(QStringLiteral("Dispositivo ocupado."));
        return std::make_unique<Conexao>(d);
    }

    std::mutex trava_;
    std::vector<std::shared_ptr<DispositivoFalso>> dispositivos_;
    std::vector<std::shared_ptr<EntradaFalsa>> entradas_;
};
