#pragma once
// Um dispositivo de saída ASIO enumerado, e a enumeração em si.
// Thread: listarDispositivosAsio e abrirPainelAsio rodam na thread de reprodução.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

struct DispositivoAsio {
    QString nome;              // como o PortAudio o informa, lido como UTF-8
    int indice = -1;           // índice do PortAudio; -1 para um dispositivo ausente
    QStringList canais;        // um nome por canal de saída, em ordem
    QList<int> taxas;          // Hz aceitas, em ordem crescente
    QList<int> buffers;        // quadros aceitos, em ordem crescente; pode ser vazia
    int bufferPreferido = 0;   // 0 quando o driver não informou tamanhos
    int taxaPadrao = 0;        // Hz, arredondada

    bool operator==(const DispositivoAsio& outro) const = default;
};

Q_DECLARE_METATYPE(DispositivoAsio)

// Dispositivos ASIO com saídas, na ordem dos índices; o erro recebe o motivo de uma falha.
QList<DispositivoAsio> listarDispositivosAsio(QString* erro = nullptr);

// Abre o painel de controle do driver como filho da janela; o erro fica vazio no sucesso.
bool abrirPainelAsio(const QString& driver, void* janela, QString* erro = nullptr);

// Índice do primeiro dispositivo ASIO com saídas cujo nome (UTF-8) é exatamente o do
// driver; -1 quando não há. Exige o PortAudio iniciado.
int indiceDispositivoAsio(const QString& driver);

// Tamanhos de buffer candidatos que cabem nos limites que o driver informou.
QList<int> tamanhosBufferAsio(long minimo, long maximo, long preferido, long granularidade);
