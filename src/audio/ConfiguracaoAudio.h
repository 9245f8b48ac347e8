#pragma once
// As configurações de áudio do programa inteiro: interface (driver), taxa, buffer e
// saídas, guardadas por driver nas configurações do usuário, e a última lista de
// dispositivos ASIO enumerada.
// Thread: interface do usuário apenas; a thread de reprodução recebe cópias de
// ParametrosAudio e nunca toca este objeto.

#include "audio/DispositivoAsio.h"
#include "audio/ParametrosAudio.h"
#include "audio/SaidaAudioConfigurada.h"

#include <QList>
#include <QObject>

class ConfiguracaoAudio : public QObject
{
    Q_OBJECT

public:
    // A instância do processo, criada na primeira chamada com a aplicação como pai.
    static ConfiguracaoAudio* instancia();

    // Lê o driver guardado e os valores dele, ainda sem lista de dispositivos.
    explicit ConfiguracaoAudio(QObject* pai = nullptr);

    ParametrosAudio parametros() const { return m_parametros; }
    QList<DispositivoAsio> dispositivos() const { return m_dispositivos; }

    // Troca a lista; com reaplicar, volta a usar o guardado do driver atual ajustado ao
    // dispositivo (quando presente) e emite alterada.
    void definirDispositivos(const QList<DispositivoAsio>& dispositivos, bool reaplicar);

    // O guardado do driver desse dispositivo, ajustado ao que ele oferece.
    ParametrosAudio carregarParametros(const DispositivoAsio& dispositivo) const;

    // Passa a usar, guarda e emite alterada.
    void salvar(const ParametrosAudio& parametros);

    QList<SaidaAudioConfigurada> saidasConfiguradas() const;

signals:
    void alterada();

private:
    QList<DispositivoAsio> m_dispositivos;
    ParametrosAudio m_parametros;
};

// Grupo das configurações de um driver: "ASIO/drivers/" + hexadecimal do UTF-8 + "/".
QString grupoDriverAsio(const QString& driver);
