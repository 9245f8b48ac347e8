#pragma once
// Envia o byte de clock 0xF8, 24 por semínima, a todas as saídas de clock
// abertas. Vive na thread "MidiClock" (sem pai, movido para ela); um timer
// preciso de 1 ms confere uma grade em nanossegundos de um relógio monotônico:
// ticks perdidos são descartados e a fase da grade se mantém. Um byte devido
// antes do próximo disparo é esperado com precisão dentro do tick.
#include "midi/IdentidadeSaidaMidi.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>
#include <map>
#include <memory>

class PortaNotasMidi;
class QTimer;

class EmissorClock : public QObject
{
    Q_OBJECT
public:
    using Relogio = std::function<qint64()>;   // nanossegundos monotônicos
    using Dormir = std::function<void(qint64 nanossegundos)>;
    using Aviso = std::function<void(const QString&)>;

    // relogio vazio: QElapsedTimer iniciado aqui; dormir vazio: a espera exata dorme
    // a thread com o relógio real e não existe com um relógio injetado (o byte fica
    // para o próximo tick). Os testes injetam os dois.
    explicit EmissorClock(Relogio relogio = {}, Dormir dormir = {});
    ~EmissorClock() override;

    void definirAviso(Aviso aviso) { aviso_ = std::move(aviso); }

    // Thread do clock. Ignora valores não finitos, <= 0 ou > 1000.
    void definirAndamento(double bpm);
    void aplicarSaidas(const QList<IdentidadeSaidaMidi>& saidas);
    // Para o timer e solta todas as saídas.
    void encerrar();

    bool ativo() const;
    int quantidadeSaidas() const { return int(saidas_.size()); }
    double periodoNs() const { return periodo_; }
    double proximoNs() const { return proximo_; }

    static double periodoParaBpm(double bpm) { return 6e10 / (bpm * 24.0); }

public slots:
    void tick();

private:
    qint64 agora() const;

    Relogio relogio_;
    Dormir dormir_;
    QElapsedTimer relogioPadrao_;
    Aviso aviso_;
    QTimer* timer_ = nullptr;
    std::map<IdentidadeSaidaMidi, std::shared_ptr<PortaNotasMidi>> saidas_;
    double periodo_ = periodoParaBpm(120.0);
    double proximo_ = 0.0;
};
