#pragma once
// Medidor de pico de um lado do canal, na escala do motor (0 a 100 para -60 a
// 0 dBFS). Picos que sobem aparecem na hora; sem nível novo o pico fica 150 ms
// e cai com constante de tempo de 50 ms. O timer só roda enquanto há o que
// animar. Thread da interface.

#include "panels/model/CronometroMs.h"

#include <QTimer>
#include <QWidget>

class VUMeterWidget : public QWidget {
    Q_OBJECT

public:
    explicit VUMeterWidget(QWidget* parent = nullptr);

    // Novo pico 0..100 (fora disso é limitado).
    void definirNivel(int nivel);
    // Cinza quando silenciado; azul no solo. Ambos redesenham.
    void definirSilenciado(bool silenciado);
    void definirSolo(bool solo);

    double nivelExibido() const { return m_nivel; }
    double nivelAlvo() const { return m_alvo; }
    bool silenciado() const { return m_silenciado; }
    bool solo() const { return m_solo; }
    bool animando() const { return m_timer.isActive(); }

    // Troca o relógio das animações (testes).
    void definirRelogio(const RelogioMs& relogio);
    // Um passo da animação; o timer de 16 ms o chama.
    void avancarAnimacao();

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    double m_nivel = 0.0;
    bool m_silenciado = false;
    bool m_solo = false;
    double m_alvo = 0.0;
    QTimer m_timer;
    CronometroMs m_passo;
    CronometroMs m_desdeUltimoNivel;
};
