#include "project/CopiaEmBlocos.h"

#include "platform/CopiaNoNucleo.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QIODevice>
#include <QProgressDialog>

#include <algorithm>
#include <vector>

QString mensagemFalhaCopia()
{
    return QStringLiteral("Não foi possível copiar os arquivos. Verifique o arquivo de origem e o espaço em disco.");
}

namespace {

// Entre dois arquivos o núcleo copia cada bloco sem passar pela memória do processo,
// quando o destino começa no início de uma página (os arquivos que a importação
// cria): escrevendo a partir do meio de uma página (os arquivos dentro do pacote,
// depois da descrição) ele mediu mais lento que a cópia comum (bench_pacote_musica).
// O buffer de escrita do destino vai antes, para que a posição dele seja a do disco.
bool podeCopiarNoNucleo(QIODevice* origem, QIODevice* destino)
{
    constexpr qint64 pagina = 4096;
    auto* de = qobject_cast<QFileDevice*>(origem);
    auto* para = qobject_cast<QFileDevice*>(destino);
    return de && para && de->handle() >= 0 && para->handle() >= 0 && !de->isTextModeEnabled()
           && !para->isTextModeEnabled() && para->flush() && para->pos() % pagina == 0;
}

// Um bloco pelo núcleo, com as posições dos dois dispositivos levadas adiante; -1
// quando ele não o copiou.
qint64 blocoNoNucleo(QIODevice* origem, QIODevice* destino, qint64 pedido)
{
    const qint64 posOrigem = origem->pos();
    const qint64 posDestino = destino->pos();
    const qint64 copiados = copiarNoNucleo(static_cast<QFileDevice*>(origem)->handle(), posOrigem,
                                           static_cast<QFileDevice*>(destino)->handle(), posDestino, pedido);
    if (copiados > 0 && !(origem->seek(posOrigem + copiados) && destino->seek(posDestino + copiados)))
        return -1;
    return copiados;
}

} // namespace

bool copiarEmBlocos(QIODevice* origem, QIODevice* destino, qint64 bytes, QProgressDialog* progresso, QString* erro)
{
    if (bytes <= 0)
        return true;
    bool nucleo = podeCopiarNoNucleo(origem, destino);
    std::vector<char> bloco;
    qint64 restantes = bytes;
    while (restantes > 0) {
        QCoreApplication::processEvents();
        if (progresso && progresso->wasCanceled())
            return false;
        const qint64 pedido = std::min(restantes, CopiaEmBlocos::tamanhoBloco);
        if (nucleo) {
            const qint64 copiados = blocoNoNucleo(origem, destino, pedido);
            if (copiados > 0) {
                restantes -= copiados;
                continue;
            }
            if (copiados == 0) {
                if (erro)
                    *erro = mensagemFalhaCopia();
                return false;
            }
            // Daqui em diante, do jeito comum.
            nucleo = false;
        }
        if (bloco.empty())
            bloco.resize(size_t(std::min(bytes, CopiaEmBlocos::tamanhoBloco)));
        const qint64 lidos = origem ? origem->read(bloco.data(), pedido) : -1;
        if (lidos <= 0 || !destino || destino->write(bloco.data(), lidos) != lidos) {
            if (erro)
                *erro = mensagemFalhaCopia();
            return false;
        }
        restantes -= lidos;
    }
    return true;
}
