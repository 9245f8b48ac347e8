// Reordenar o set list arrastando linhas com o mouse, num painel de verdade e
// com o arraste de verdade do Qt: a conta da soltura em 4 linhas, a linha de
// soltura, o grid que repete o movimento, e os arrastes recusados (conteúdo
// inválido, outra origem, arquivos, tabela de uma linha só).

#include "AmbienteSetList.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

enum class Lugar { MetadeDeCima, MetadeDeBaixo, AbaixoDaUltima };

// Ponto do viewport sobre a linha mostrada em `posicao`.
QPoint pontoSobre(const QTableWidget* tabela, int posicao, Lugar lugar)
{
    const int ultima = tabela->verticalHeader()->logicalIndex(tabela->rowCount() - 1);
    if (lugar == Lugar::AbaixoDaUltima)
        return QPoint(60, tabela->visualRect(tabela->model()->index(ultima, 0)).bottom() + 30);
    const QRect area =
        tabela->visualRect(tabela->model()->index(tabela->verticalHeader()->logicalIndex(posicao), 0));
    return QPoint(60, lugar == Lugar::MetadeDeCima ? area.top() + area.height() / 4
                                                   : area.top() + area.height() * 3 / 4);
}

class Arrastador {
public:
    explicit Arrastador(PalcoSetList& palco)
        : m_palco(palco)
        , m_janela(palco.janela.windowHandle())
    {
    }

    // Arrasta com o mouse a linha lógica `linha` até `destino` (viewport) e solta.
    void arrastarLinha(int linha, QPoint destino)
    {
        TabelaMusicas* tabela = m_palco.tabela();
        const QPoint origem = tabela->visualRect(tabela->model()->index(linha, 0)).center();
        soltarQuandoComecar(destino, [this] { return m_palco.janela.findChild<QDrag*>() != nullptr; });
        QTest::mousePress(m_janela, Qt::LeftButton, {}, naJanela(origem));
        QTest::mouseMove(m_janela, naJanela(origem + QPoint(0, 15)));
        QTest::mouseMove(m_janela, naJanela(origem + QPoint(0, 30)));
        m_vigia.stop();
    }

    // Um arraste montado pelo teste, com a origem e o conteúdo que ele quiser.
    Qt::DropAction soltarDados(QObject* fonte, QMimeData* dados, QPoint destino)
    {
        QTest::mousePress(m_janela, Qt::LeftButton, {}, QPoint(m_palco.janela.width() - 5, 5));
        auto* arraste = new QDrag(fonte);
        arraste->setMimeData(dados);
        // O timer só dispara dentro do laço do arraste.
        soltarQuandoComecar(destino, [] { return true; });
        const Qt::DropAction resultado = arraste->exec(Qt::MoveAction);
        m_vigia.stop();
        delete arraste;
        return resultado;
    }

    bool arrastou = false;
    int linhaDuranteOArraste = -2;

private:
    QPoint naJanela(QPoint noViewport) const
    {
        return m_palco.tabela()->viewport()->mapTo(&m_palco.janela, noViewport);
    }

    // O arraste roda num laço próprio: os movimentos e a soltura vêm de um timer.
    void soltarQuandoComecar(QPoint destino, std::function<bool()> comecou)
    {
        arrastou = false;
        m_vigia.disconnect();
        m_vigia.setInterval(5);
        QObject::connect(&m_vigia, &QTimer::timeout, &m_vigia, [this, destino, comecou] {
            if (arrastou || !comecou())
                return;
            arrastou = true;
            QTest::mouseMove(m_janela, naJanela(destino - QPoint(0, 2)));
            QTest::mouseMove(m_janela, naJanela(destino));
            linhaDuranteOArraste = m_palco.tabela()->linhaSoltura();
            QTest::mouseRelease(m_janela, Qt::LeftButton, {}, naJanela(destino));
        });
        m_vigia.start();
    }

    PalcoSetList& m_palco;
    QWindow* m_janela;
    QTimer m_vigia;
};

QStringList nomes(const QTableWidget* tabela)
{
    return PalcoSetList::ordemVisual(tabela);
}

} // namespace

Q_DECLARE_METATYPE(Lugar)

class TstArrasteMusicas : public TesteSetList {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void soltura_data();
    void soltura();
    void conteudoRecusado_data();
    void conteudoRecusado();
    void outraOrigemOuArquivosNaoEntram();
    void umaLinhaSoNaoArrasta();

private:
    std::unique_ptr<PalcoSetList> palco;
};

void TstArrasteMusicas::init()
{
    palco = std::make_unique<PalcoSetList>(true);
    palco->definirMusicas({"A", "B", "C", "D"});
    palco->janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&palco->janela));
}

void TstArrasteMusicas::cleanup()
{
    palco.reset();
}

void TstArrasteMusicas::soltura_data()
{
    QTest::addColumn<int>("linha");
    QTest::addColumn<int>("sobre");
    QTest::addColumn<Lugar>("lugar");
    QTest::addColumn<QStringList>("ordem");
    QTest::addColumn<bool>("moveu");

    QTest::newRow("primeira na metade de baixo da terceira")
        << 0 << 2 << Lugar::MetadeDeBaixo << QStringList{"B", "C", "A", "D"} << true;
    QTest::newRow("primeira na metade de cima da segunda: fica")
        << 0 << 1 << Lugar::MetadeDeCima << QStringList{"A", "B", "C", "D"} << false;
    QTest::newRow("primeira abaixo da última vai para o fim")
        << 0 << 3 << Lugar::AbaixoDaUltima << QStringList{"B", "C", "D", "A"} << true;
    QTest::newRow("última na metade de cima da primeira")
        << 3 << 0 << Lugar::MetadeDeCima << QStringList{"D", "A", "B", "C"} << true;
    QTest::newRow("terceira na metade de baixo da primeira")
        << 2 << 0 << Lugar::MetadeDeBaixo << QStringList{"A", "C", "B", "D"} << true;
    QTest::newRow("sobre si mesma: fica") << 1 << 1 << Lugar::MetadeDeBaixo << QStringList{"A", "B", "C", "D"}
                                          << false;
    QTest::newRow("segunda na metade de baixo da última")
        << 1 << 3 << Lugar::MetadeDeBaixo << QStringList{"A", "C", "D", "B"} << true;
}

void TstArrasteMusicas::soltura()
{
    QFETCH(int, linha);
    QFETCH(int, sobre);
    QFETCH(Lugar, lugar);
    QFETCH(QStringList, ordem);
    QFETCH(bool, moveu);

    TabelaMusicas* tabela = palco->tabela();
    RegistroSetList registro(palco->painel);
    Arrastador arrastador(*palco);
    const QPoint destino = pontoSobre(tabela, sobre, lugar);
    const QRect alvo = tabela->visualRect(tabela->model()->index(tabela->verticalHeader()->logicalIndex(sobre), 0));
    const int baseDaUltima =
        tabela->visualRect(tabela->model()->index(tabela->verticalHeader()->logicalIndex(3), 0)).bottom();
    arrastador.arrastarLinha(linha, destino);

    QVERIFY(arrastador.arrastou);
    // A linha de soltura: na borda de cima ou de baixo da linha sob o mouse, ou
    // embaixo da última.
    const int esperada = lugar == Lugar::MetadeDeCima ? alvo.top()
        : lugar == Lugar::MetadeDeBaixo                ? alvo.bottom()
                                                       : baseDaUltima;
    QCOMPARE(arrastador.linhaDuranteOArraste, esperada);
    QCOMPARE(tabela->linhaSoltura(), -1);

    QCOMPARE(nomes(tabela), ordem);
    // Só a ordem visual muda: as linhas lógicas ficam, e o grid repete o movimento.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(tabela->item(i, 0)->text(), QString(QChar(u'A' + i)));
    QCOMPARE(nomes(palco->espelho), ordem);
    QCOMPARE(registro.eventos.size(), moveu ? 1 : 0);
    if (moveu)
        QVERIFY(registro.eventos.first().startsWith(QStringLiteral("sectionMoved(%1,").arg(linha)));
    QCOMPARE(tabela->currentRow(), linha);
    QCOMPARE(tabela->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(tabela->selectionModel()->selectedRows().first().row(), linha);
}

void TstArrasteMusicas::conteudoRecusado_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::newRow("não é número") << QByteArray("dois");
    QTest::newRow("negativo") << QByteArray("-1");
    QTest::newRow("igual ao número de linhas") << QByteArray("4");
}

void TstArrasteMusicas::conteudoRecusado()
{
    QFETCH(QByteArray, conteudo);
    TabelaMusicas* tabela = palco->tabela();
    RegistroSetList registro(palco->painel);
    Arrastador arrastador(*palco);
    auto* dados = new QMimeData;
    dados->setData(tipoMimeMusica, conteudo);

    const Qt::DropAction resultado =
        arrastador.soltarDados(tabela, dados, pontoSobre(tabela, 2, Lugar::MetadeDeBaixo));
    QVERIFY(arrastador.arrastou);
    // O formato e a origem servem, então a linha aparece; a soltura é recusada e a apaga.
    QVERIFY(arrastador.linhaDuranteOArraste >= 0);
    QCOMPARE(tabela->linhaSoltura(), -1);
    QCOMPARE(resultado, Qt::IgnoreAction);
    QCOMPARE(nomes(tabela), (QStringList{"A", "B", "C", "D"}));
    QVERIFY(registro.eventos.isEmpty());
}

void TstArrasteMusicas::outraOrigemOuArquivosNaoEntram()
{
    TabelaMusicas* tabela = palco->tabela();
    RegistroSetList registro(palco->painel);
    Arrastador arrastador(*palco);
    const QPoint destino = pontoSobre(tabela, 3, Lugar::MetadeDeBaixo);

    // Uma linha de outro widget, mesmo no formato certo.
    QWidget outro;
    auto* deOutro = new QMimeData;
    deOutro->setData(tipoMimeMusica, QByteArray("0"));
    QCOMPARE(arrastador.soltarDados(&outro, deOutro, destino), Qt::IgnoreAction);
    QVERIFY(arrastador.arrastou);
    QCOMPARE(arrastador.linhaDuranteOArraste, -1);

    // Arquivos, mesmo vindo da própria tabela.
    auto* arquivos = new QMimeData;
    arquivos->setUrls({QUrl::fromLocalFile(QStringLiteral("/musicas/a.wav"))});
    QCOMPARE(arrastador.soltarDados(tabela, arquivos, destino), Qt::IgnoreAction);
    QCOMPARE(arrastador.linhaDuranteOArraste, -1);

    QCOMPARE(nomes(tabela), (QStringList{"A", "B", "C", "D"}));
    QVERIFY(registro.eventos.isEmpty());
}

void TstArrasteMusicas::umaLinhaSoNaoArrasta()
{
    palco->definirMusicas({"Só"});
    RegistroSetList registro(palco->painel);
    Arrastador arrastador(*palco);
    arrastador.arrastarLinha(0, QPoint(60, 100));
    QVERIFY(!arrastador.arrastou);
    QCOMPARE(nomes(palco->tabela()), QStringList{"Só"});
    QVERIFY(registro.eventos.isEmpty());
}

int main(int argc, char** argv)
{
    // Arrastar de verdade pede o arraste simples do Qt, que a plataforma
    // "minimal" tem; na "offscreen" todo arraste termina na hora, sem soltura.
    qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication aplicacao(argc, argv);
    TstArrasteMusicas teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_arraste_musicas.moc"
