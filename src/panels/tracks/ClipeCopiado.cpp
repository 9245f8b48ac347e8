#include "panels/tracks/ClipeCopiado.h"

#include "midi/ClipeMidi.h"
#include "panels/model/EscalaVolume.h"
#include "panels/model/PapeisClipe.h"

#include <QColor>
#include <QDataStream>
#include <QIODevice>
#include <QJsonObject>
#include <QTableWidgetItem>
#include <QTransform>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr qint32 versaoClipeCopiado = 1;
// Tipo de usuário que o fluxo dos itens grava pelo nome: o alinhamento do texto.
constexpr QLatin1StringView nomeTipoAlinhamento{"QFlags<Qt::AlignmentFlag>"};
constexpr quint32 tamanhoMaximoNomeTipo = 64;

// Um valor lido: número, texto ou objeto JSON; cores e alinhamento são lidos só
// para serem pulados.
struct ValorLido {
    std::optional<double> numero;
    std::optional<QString> texto;
    std::optional<QJsonObject> json;
    bool booleano = false;
    bool ehBooleano = false;
};

bool lerNomeTipo(QDataStream& entrada, QByteArray* nome)
{
    quint32 tamanho = 0;
    entrada >> tamanho;
    if (entrada.status() != QDataStream::Ok || tamanho == 0 || tamanho > tamanhoMaximoNomeTipo)
        return false;
    nome->resize(tamanho);
    if (entrada.readRawData(nome->data(), int(tamanho)) != int(tamanho))
        return false;
    // O nome vem com o zero final.
    if (nome->endsWith('\0'))
        nome->chop(1);
    return true;
}

// Só pincéis de cor lisa ou de hachura: degradês e texturas trazem listas e
// imagens que não vale ler de um conteúdo estranho.
bool pularPincel(QDataStream& entrada)
{
    quint8 estilo = 0;
    entrada >> estilo;
    if (estilo > Qt::DiagCrossPattern)
        return false;
    QColor cor;
    QTransform transformacao;
    entrada >> cor >> transformacao;
    return entrada.status() == QDataStream::Ok;
}

// Lê um QVariant como o fluxo do Qt o grava (id do tipo, nulo, dados), só para
// os tipos que uma célula do grid guarda; qualquer outro tipo recusa tudo.
bool lerValor(QDataStream& entrada, ValorLido* valor)
{
    quint32 tipo = 0;
    qint8 nulo = 0;
    entrada >> tipo >> nulo;
    if (entrada.status() != QDataStream::Ok)
        return false;
    switch (tipo) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::Bool: {
        bool b = false;
        entrada >> b;
        valor->ehBooleano = true;
        valor->booleano = b;
        valor->numero = b ? 1.0 : 0.0;
        break;
    }
    case QMetaType::Int: {
        qint32 n = 0;
        entrada >> n;
        valor->numero = double(n);
        break;
    }
    case QMetaType::UInt: {
        quint32 n = 0;
        entrada >> n;
        valor->numero = double(n);
        break;
    }
    case QMetaType::LongLong: {
        qint64 n = 0;
        entrada >> n;
        valor->numero = double(n);
        break;
    }
    case QMetaType::ULongLong: {
        quint64 n = 0;
        entrada >> n;
        valor->numero = double(n);
        break;
    }
    case QMetaType::Double: {
        double n = 0.0;
        entrada >> n;
        if (std::isfinite(n))
            valor->numero = n;
        break;
    }
    case QMetaType::QString: {
        QString texto;
        entrada >> texto;
        valor->texto = texto;
        break;
    }
    case QMetaType::QJsonObject: {
        QJsonObject objeto;
        entrada >> objeto;
        valor->json = objeto;
        break;
    }
    case QMetaType::QColor: {
        QColor cor;
        entrada >> cor;
        break;
    }
    case QMetaType::QBrush:
        if (!pularPincel(entrada))
            return false;
        break;
    case QMetaType::User: {
        // Nunca se monta um tipo pelo nome: só o alinhamento, um int.
        QByteArray nome;
        if (!lerNomeTipo(entrada, &nome) || nome != nomeTipoAlinhamento)
            return false;
        qint32 alinhamento = 0;
        entrada >> alinhamento;
        break;
    }
    default:
        return false;
    }
    return entrada.status() == QDataStream::Ok;
}

std::optional<int> inteiroLimitado(const ValorLido& valor, int minimo, int maximo)
{
    if (!valor.numero || valor.ehBooleano)
        return std::nullopt;
    return int(std::clamp(std::round(*valor.numero), double(minimo), double(maximo)));
}

// Guarda no item o papel conhecido, no seu tipo e limite; o resto é descartado.
void aplicarPapel(QTableWidgetItem* item, qint32 papel, const ValorLido& valor)
{
    using namespace PapeisClipe;
    switch (papel) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Caminho:
    case TextoCue:
        if (valor.texto)
            item->setData(papel, *valor.texto);
        break;
    case VolumeClipe:
        if (const auto v = inteiroLimitado(valor, EscalaVolume::minimo, EscalaVolume::maximo))
            item->setData(papel, EscalaVolume::limitar(*v));
        break;
    case AtrasoMs:
        if (const auto v = inteiroLimitado(valor, atrasoMinimo, atrasoMaximo))
            item->setData(papel, *v);
        break;
    case ModoRolagem:
        if (const auto v = inteiroLimitado(valor, modoManual, modoRolagemMaximo))
            item->setData(papel, *v);
        break;
    case RolagemAutomatica:
        if (valor.ehBooleano)
            item->setData(papel, valor.booleano);
        break;
    case DadosMidi:
        if (valor.json)
            item->setData(papel, normalizarClipeMidi(QVariant(*valor.json)));
        break;
    default:
        // DestacadoArraste e ArquivoAusente são passageiros; cores e
        // alinhamento vêm da coluna de destino.
        break;
    }
}

} // namespace

QByteArray gravarClipeCopiado(const QTableWidgetItem& item, bool deCue)
{
    QByteArray dados;
    QDataStream saida(&dados, QIODevice::WriteOnly);
    saida << versaoClipeCopiado << quint8(deCue ? 1 : 0) << item;
    return dados;
}

bool lerClipeCopiado(const QByteArray& dados, ClipeCopiado* clipe)
{
    if (!clipe || dados.size() > tamanhoMaximoClipeCopiado)
        return false;
    QDataStream entrada(dados);
    qint32 versao = 0;
    quint8 deCue = 0;
    quint32 quantidade = 0;
    entrada >> versao >> deCue >> quantidade;
    if (entrada.status() != QDataStream::Ok || versao != versaoClipeCopiado)
        return false;

    auto item = std::make_unique<QTableWidgetItem>();
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Sem reservar pela quantidade declarada: cada par consome bytes, e o fim
    // dos dados encerra um laço de contagem falsa.
    for (quint32 i = 0; i < quantidade; ++i) {
        qint32 papel = 0;
        entrada >> papel;
        ValorLido valor;
        if (entrada.status() != QDataStream::Ok || !lerValor(entrada, &valor))
            return false;
        aplicarPapel(item.get(), papel, valor);
    }
    // O texto de um clipe MIDI segue as notas que ficaram.
    const QVariant midi = item->data(PapeisClipe::DadosMidi);
    if (midi.isValid())
        item->setText(textoCelulaClipeMidi(midi.toJsonObject()));

    clipe->deCue = deCue != 0;
    clipe->item = std::move(item);
    return true;
}
