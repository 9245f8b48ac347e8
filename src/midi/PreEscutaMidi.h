#pragma once
// Pré-escuta de uma nota do editor de piano roll: toca a nota por 220 ms na
// saída do canal da track, pelas portas compartilhadas, uma nota de cada vez
// (uma nova encerra a anterior). Filha do editor; thread da interface.
#include <QObject>
#include <QString>

#include <memory>

class PortaNotasMidi;
class QTimer;

class PreEscutaMidi : public QObject
{
    Q_OBJECT
public:
    explicit PreEscutaMidi(QObject* parent = nullptr);
    ~PreEscutaMidi() override;

    // saidaId de SaidasMidi; true quando a nota começou. Falhas vão por aviso.
    bool tocar(const QString& saidaId, int canal, int nota, int velocidade);

public slots:
    // Encerra a nota que soa, se houver, e solta a porta.
    void parar();

signals:
    void aviso(QString mensagem);

private:
    QTimer* timer_ = nullptr;
    std::shared_ptr<PortaNotasMidi> porta_;
    int canal_ = 1;
    int nota_ = -1;   // -1: nenhuma nota soando
};
