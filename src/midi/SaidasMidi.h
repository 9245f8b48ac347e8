#pragma once
// Lista das saídas MIDI do processo: as presentes (varridas a cada 2000 ms), as
// habilitadas para tracks e prévia, as que recebem clock e todas já vistas,
// guardadas no grupo "MIDI" das configurações. Dona do clock MIDI, a quem passa
// o andamento e as saídas de clock. Vive na thread da interface.
#include "midi/DispositivoSaidaMidi.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QTimer;
class RelogioMidi;

class SaidasMidi : public QObject
{
    Q_OBJECT
public:
    // A única do programa, criada no primeiro uso com a aplicação como pai.
    static SaidasMidi* instancia();

    // Público para os testes; o programa usa instancia().
    explicit SaidasMidi(QObject* parent = nullptr);
    ~SaidasMidi() override;

    const QList<DispositivoSaidaMidi>& presentes() const { return presentes_; }
    const QList<DispositivoSaidaMidi>& habilitadas() const { return habilitadas_; }
    const QSet<QString>& saidasHabilitadas() const { return saidasHabilitadas_; }
    const QSet<QString>& clocksHabilitados() const { return clocksHabilitados_; }
    const QMap<QString, QString>& saidasConhecidas() const { return saidasConhecidas_; }
    RelogioMidi* relogio() const { return relogio_; }

    void definirSaidaHabilitada(const QString& id, bool habilitada);
    void definirClockHabilitado(const QString& id, bool habilitado);
    // Falso, sem mudar nada, se algum id da lista está presente.
    bool esquecerSaidas(const QStringList& ids);

    // Lista com ids e nomes de exibição a partir dos nomes do sistema, em ordem.
    static QList<DispositivoSaidaMidi> montarLista(const QStringList& nomesSistema);
    static QString idSaida(const QString& nomeSistema, int ocorrencia);
    static QString nomeExibido(const QString& nomeSistema, int ocorrencia);

public slots:
    void definirAndamento(double bpm);
    void atualizarDispositivos();

signals:
    void alteradas();
    void clockAlterado();
    void aviso(QString mensagem);

private:
    void atualizarHabilitadas();
    void aplicarClocks();
    void salvar() const;

    QList<DispositivoSaidaMidi> presentes_;
    QList<DispositivoSaidaMidi> habilitadas_;
    QSet<QString> saidasHabilitadas_;
    QSet<QString> clocksHabilitados_;
    QMap<QString, QString> saidasConhecidas_;
    RelogioMidi* relogio_ = nullptr;
    QTimer* timerVarredura_ = nullptr;
};
