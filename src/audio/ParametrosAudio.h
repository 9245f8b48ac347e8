#pragma once
// As configurações de áudio de um driver: valor simples, copiado à vontade (também
// para a thread de reprodução).

#include <QMetaType>
#include <QSet>
#include <QString>

struct ParametrosAudio {
    QString driver;      // nome do dispositivo ASIO como a lista o dá; vazio = nenhuma interface
    int taxa = 48000;    // Hz
    int buffer = 1024;   // quadros
    QSet<int> mono;      // canais do dispositivo (a partir de 0) usados como saídas mono
    QSet<int> stereo;    // primeiro canal (par) de cada par estéreo c, c+1

    bool operator==(const ParametrosAudio& outro) const = default;
};

Q_DECLARE_METATYPE(ParametrosAudio)
