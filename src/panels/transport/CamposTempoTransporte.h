#pragma once
// Campos de BPM e de compasso da barra de transporte e o TAP que ajusta o BPM.
// Guardam os valores do transporte, não os da música: nunca escrevem na set
// list. A barra põe os dois campos no seu layout e repassa os sinais. Thread
// da interface.

#include "panels/model/CronometroMs.h"

#include <QList>
#include <QObject>
#include <QString>

class QLineEdit;
class QRegularExpressionValidator;
class QWidget;

class CamposTempoTransporte : public QObject {
    Q_OBJECT

public:
    // Intervalos de TAP aceitos, em ms, e quantos entram na média.
    static constexpr qint64 intervaloTapMinimoMs = 100;
    static constexpr qint64 intervaloTapMaximoMs = 2500;
    static constexpr int intervalosTapNaMedia = 8;

    // Os campos são criados como filhos de `pai`.
    explicit CamposTempoTransporte(QWidget* pai);

    QLineEdit* campoBpm() const { return m_campoBpm; }
    QLineEdit* campoCompasso() const { return m_campoCompasso; }

    // Texto do campo lido no locale C; 0 quando não é número.
    double bpm() const;
    QString textoCompasso() const;
    // Zera a série do TAP; valor finito acima de 0 é mostrado (%g, 6 dígitos)
    // e anunciado sem arredondar, mesmo que não mude.
    void definirBpm(double bpm);
    // Sem espaços nas pontas; fora do padrão vira "4/4"; sempre anuncia.
    void definirCompasso(const QString& compasso);
    // Um toque do TAP (mouse ou MIDI).
    void registrarTap();

    // Intervalos da série atual, do mais antigo ao mais novo (testes).
    QList<qint64> intervalosTap() const { return m_intervalosTap; }
    // Troca o relógio do TAP (testes); a série recomeça.
    void definirRelogio(const RelogioMs& relogio);

signals:
    void bpmAlterado(double bpm);
    void compassoAlterado(QString compasso);

private:
    bool compassoAceito(const QString& texto) const;

    QLineEdit* m_campoBpm;
    QLineEdit* m_campoCompasso;
    QRegularExpressionValidator* m_validadorCompasso;
    CronometroMs m_relogioTap;
    QList<qint64> m_intervalosTap;
};
