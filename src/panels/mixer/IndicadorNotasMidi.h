#pragma once
// Indicador das notas MIDI enviadas por um canal: uma coluna de 16 pontos
// acesa pela velocidade (1 a 127), que sobe depressa (20 ms) e cai 70 ms
// depois da última nota. O timer só roda enquanto há o que animar. Thread da
// interface.

#include "panels/model/CronometroMs.h"

#include <QTimer>
#include <QWidget>

class IndicadorNotasMidi : public QWidget {
    Q_OBJECT

public:
    static constexpr int totalPontos = 16;

    explicit IndicadorNotasMidi(QWidget* parent = nullptr);

    // Uma nota enviada com esta velocidade; notas em menos de 20 ms mostram a maior.
    void pulsarNota(int velocidade);
    // Apaga na hora e para a animação.
    void limpar();

    double nivelExibido() const { return m_nivel; }
    double nivelAlvo() const { return m_alvo; }
    // Quantos pontos o nível exibido acende.
    int pontosAcesos() const;
    bool animando() const { return m_timer.isActive(); }

    // Troca o relógio das animações (testes).
    void definirRelogio(const RelogioMs& relogio);
    // Um passo da animação; o timer de 16 ms o chama.
    void avancarAnimacao();

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QTimer m_timer;
    CronometroMs m_desdeUltimaNota;
    CronometroMs m_passo;
    double m_nivel = 0.0;
    double m_alvo = 0.0;
};
