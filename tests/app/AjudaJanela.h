#pragma once
// Ajudas dos testes da janela principal: telas offscreen sob medida e o botão do ASIO
// da barra de transporte.

#include <QFile>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

struct TelaOffscreen {
    QString nome;
    QRect geometria;
    qreal densidade = 1.0;
};

// Grava a configuração das telas em `pasta` e aponta o plugin offscreen para ela;
// antes de criar o QApplication. false quando o arquivo não pôde ser gravado.
inline bool usarTelasOffscreen(const QString& pasta, const QList<TelaOffscreen>& telas)
{
    QStringList descritas;
    for (const TelaOffscreen& t : telas)
        descritas << QStringLiteral(R"({"name": "%1", "x": %2, "y": %3, "width": %4, "height": %5, )"
                                    R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": %6})")
                         .arg(t.nome)
                         .arg(t.geometria.x())
                         .arg(t.geometria.y())
                         .arg(t.geometria.width())
                         .arg(t.geometria.height())
                         .arg(t.densidade);
    QFile arquivo(pasta + QStringLiteral("/telas.json"));
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    arquivo.write(QStringLiteral(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false, )"
                                 R"("screens": [%1]})")
                      .arg(descritas.join(QStringLiteral(", ")))
                      .toUtf8());
    arquivo.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(arquivo.fileName()));
    return true;
}

// O botão ON/OFF do ASIO, pela dica que só ele tem.
inline QToolButton* botaoAsio(QWidget* janela)
{
    for (QToolButton* botao : janela->findChildren<QToolButton*>())
        if (botao->toolTip().startsWith(QStringLiteral("Clique para ativar o ASIO")))
            return botao;
    return nullptr;
}
