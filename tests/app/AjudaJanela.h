#pragma once
// Ajudas dos testes da janela principal: telas offscreen sob medida, o botão do ASIO
// da barra de transporte, o diálogo de áudio aberto pelo menu, músicas no set list e
// os parâmetros de uma interface de áudio.

#include "audio/ParametrosAudio.h"
#include "panels/setlist/PainelMusicas.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include <QFile>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <utility>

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

// A ação "Áudio..." do menu "Configuração".
inline QAction* acaoAudio(QWidget* janela)
{
    const auto* barra = janela->findChild<QMenuBar*>(QStringLiteral("menuPersonalizado"));
    for (QAction* acao : barra->actions().at(1)->menu()->actions())
        if (acao->text() == QStringLiteral("Áudio..."))
            return acao;
    return nullptr;
}

inline void esperarConsulta(QDialog* dialogo)
{
    QTRY_VERIFY_WITH_TIMEOUT(!dialogo->property("consultaAsioEmAndamento").toBool(), 30000);
}

// Roda `passos` com o diálogo de áudio aberto pela ação "Áudio..." e devolve quando o
// exec terminou; o diálogo é fechado no fim mesmo que um passo falhe.
inline void comDialogoAudio(QWidget* janela, const std::function<void(QDialog*)>& passos)
{
    QTimer::singleShot(0, janela, [janela, passos] {
        auto* dialogo = janela->findChild<QDialog*>(QStringLiteral("configuracaoCorvandale"));
        QVERIFY(dialogo);
        struct Fechar {
            QPointer<QDialog> d;
            ~Fechar()
            {
                if (!d)
                    return;
                QTRY_VERIFY_WITH_TIMEOUT(!d || !d->property("consultaAsioEmAndamento").toBool(), 30000);
                if (d && d->isVisible())
                    d->done(QDialog::Rejected);
            }
        } fechar{dialogo};
        passos(dialogo);
    });
    acaoAudio(janela)->trigger();
}

// Roda `acao` no diálogo D da janela quando o exec() dele começa; o diálogo que
// uma falha deixou aberto é cancelado, para o teste não parar num exec().
template <class D>
void noModal(QWidget* janela, std::function<void(D*)> acao)
{
    QTimer::singleShot(0, janela, [janela, acao] {
        D* dialogo = janela->findChild<D*>();
        QVERIFY(dialogo);
        acao(dialogo);
        if (dialogo->isVisible())
            dialogo->reject();
    });
}

inline void clicarBotao(QDialog* dialogo, QDialogButtonBox::StandardButton qual)
{
    QDialogButtonBox* botoes = dialogo->findChild<QDialogButtonBox*>();
    QVERIFY(botoes);
    QTest::mouseClick(botoes->button(qual), Qt::LeftButton);
}

inline QTableWidget* tabela(QWidget* janela, const char* nome)
{
    return janela->findChild<QTableWidget*>(QLatin1String(nome));
}

// n músicas "M0".."Mn-1"; cada clipe do grid leva "/m/M<linha>_<coluna>.wav".
inline void prepararMusicas(QWidget& janela, int n)
{
    auto* painel = janela.findChild<PainelMusicas*>();
    QTableWidget* musicas = tabela(&janela, "tabelaMusicas");
    QTableWidget* tracks = tabela(&janela, "tabelaTracks");
    while (musicas->rowCount() < n)
        painel->novaMusica(-1);
    for (int linha = 0; linha < n; ++linha) {
        musicas->item(linha, 0)->setText(QStringLiteral("M%1").arg(linha));
        for (int coluna = 0; coluna < tracks->columnCount(); ++coluna) {
            QTableWidgetItem* clipe = tracks->item(linha, coluna);
            if (!clipe) {
                clipe = new QTableWidgetItem;
                clipe->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                tracks->setItem(linha, coluna, clipe);
            }
            clipe->setText(QStringLiteral("M%1_%2.wav").arg(linha).arg(coluna));
            clipe->setData(Qt::UserRole, QStringLiteral("/m/M%1_%2.wav").arg(linha).arg(coluna));
        }
    }
}

// Parâmetros de áudio de uma interface a 48 kHz com buffer de 256 quadros; "system" é
// a do servidor JACK dos testes.
inline ParametrosAudio parametros(const QString& driver, QSet<int> stereo, QSet<int> mono = {})
{
    ParametrosAudio p;
    p.driver = driver;
    p.taxa = 48000;
    p.buffer = 256;
    p.stereo = std::move(stereo);
    p.mono = std::move(mono);
    return p;
}
