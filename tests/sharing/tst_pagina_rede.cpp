// A página dos celulares num Chromium sem tela de verdade, servida pelo servidor da
// partitura em 127.0.0.1: cabeçalho, reservas, imagens sob demanda, seguir a
// rolagem, toque, texto sem marcação, reinício do Corvandale e chave renovada.
// As funções rodam em ordem sobre o mesmo navegador.
#include "NavegadorTeste.h"
#include "PdfTeste.h"
#include "ServidorTeste.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Used again when the server is restarted, so that the page already open keeps a valid link.
const QString chave = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90");
// Large enough that some pages stay far from both ends of the document, which the on-demand test
// needs.
constexpr int paginas = 10;

// Páginas que a página já pediu ao servidor, pela lista de recursos do navegador.
const QString scriptPedidas = QStringLiteral(
    "return [...new Set(performance.getEntriesByType('resource')"
    ".filter(e => e.name.includes('/partitura/pagina?'))"
    ".map(e => Number(new URL(e.name).searchParams.get('numero'))))].sort((a, b) => a - b);");

// Verdadeiro quando exatamente %1 imagens de página chegaram.
const QString scriptCarregadas = QStringLiteral(
    "return [...document.querySelectorAll('.pagina img')].filter(i => i.complete && i.naturalWidth > 0).length === %1;");

} // namespace

// State carries over from slot to slot: pages already fetched, scroll position, the follow box and
// the loaded score. A slot therefore has to leave the page usable for the next one, and the slot
// that renews the key comes last because the open page stops working after it.
class TstPaginaRede : public QObject
{
    Q_OBJECT

    QTemporaryDir pasta;
    // Also passed to definirRolagem, so a scroll position is tied to the score it belongs to.
    QString pdf;
    // Held by pointer because one test destroys the server and puts another in its place while the
    // browser stays open.
    std::unique_ptr<ServidorTeste> servidor;
    std::unique_ptr<NavegadorTeste> navegador;

    // Takes the port from the current server, so it needs one that has been started.
    QString endereco() const
    {
        return QStringLiteral("http://127.0.0.1:%1/partitura?chave=%2").arg(servidor->porta).arg(chave);
    }
    QJsonValue js(const QString& script) { return navegador->js(script); }

private slots:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        QList<PaginaPdfTeste> folhas;
        for (int i = 0; i < paginas - 1; ++i)
            folhas.append(paginaPdf(612, 792));
        // The last page is landscape, so a layout that assumed the same proportion for every page
        // would show up in the reserved sizes.
        folhas.append(paginaPdf(2000, 1000));
        pdf = pasta.filePath(QStringLiteral("partitura.pdf"));
        QVERIFY(gravarArquivoTeste(pdf, pdfTeste(folhas)));

        // The server must be listening with a score loaded before the browser navigates, and its
        // port is needed for the address.
        servidor = std::make_unique<ServidorTeste>();
        QVERIFY(servidor->iniciar(chave));
        servidor->carregar(pdf, QStringLiteral("Nome"), QStringLiteral("D"));

        navegador = std::make_unique<NavegadorTeste>();
        QString erro;
        // The window size fixes how many pages count as near the screen, so changing it affects
        // the limits checked in imagensSoPertoDaTela.
        QVERIFY2(navegador->iniciar(480, 900, erro), qPrintable(erro));
        QVERIFY(navegador->navegar(endereco()));
        // A contagem de pedidos lê a lista de recursos, que por padrão guarda só 250.
        navegador->js(QStringLiteral("performance.setResourceTimingBufferSize(100000);"));
    }
    void cleanupTestCase()
    {
        // The browser goes first, so the page does not lose its server while it is still polling.
        navegador.reset();
        servidor.reset();
    }

    void cabecalhoEPaginasReservadas()
    {
        // The title is filled in after the page loads, so it is waited for; the checks that follow
        // rely on the score having arrived.
        QVERIFY2(navegador->esperar(QStringLiteral("return document.getElementById('titulo').textContent === 'Nome · Tom: D'"
                                                   " && document.title === 'Nome · Tom: D';")),
                 qPrintable(navegador->ultimoErro));
        QCOMPARE(js(QStringLiteral("return document.querySelector('link[rel=icon]').getAttribute('href');")).toString(),
                 QStringLiteral("/favicon.png"));
        // Uma imagem por página, reservada a 1600 de largura pela proporção de cada uma,
        // antes de qualquer imagem chegar.
        const QJsonArray reservas = js(QStringLiteral(
            "return [...document.querySelectorAll('.pagina img')]"
            ".map(i => [Number(i.getAttribute('width')), Number(i.getAttribute('height'))]);")).toArray();
        QCOMPARE(reservas.size(), paginas);
        for (int i = 0; i < paginas; ++i) {
            QCOMPARE(reservas.at(i).toArray().at(0).toInt(), 1600);
            // Height is 1600 × height / width, rounded: 1600 × 792 / 612 = 2070.6 gives 2071, and
            // 1600 × 1000 / 2000 gives 800 for the last page.
            QCOMPARE(reservas.at(i).toArray().at(1).toInt(), i < paginas - 1 ? 2071 : 800);
        }
        // The attributes alone do not prove the layout, so the box actually laid out is measured
        // too. It must be about 1.294 times as tall as wide, or the pages would jump when their
        // images arrive.
        const double proporcao = js(QStringLiteral(
            "const d = document.querySelectorAll('.pagina')[0]; return d.offsetHeight / d.offsetWidth;")).toDouble();
        QVERIFY2(std::abs(proporcao - 2071.0 / 1600.0) < 0.01, QByteArray::number(proporcao).constData());
    }

    void imagensSoPertoDaTela()
    {
        // Perto da tela: até 1200 px além da área visível, em cima e embaixo.
        const QString scriptPerto = QStringLiteral(
            "return [...document.querySelectorAll('.pagina')].map((d, i) => [i, d.getBoundingClientRect()])"
            ".filter(([i, r]) => r.bottom >= -1200 && r.top <= innerHeight + 1200).map(([i]) => i);");
        const QJsonArray perto = js(scriptPerto).toArray();
        // Guards the test itself: if every page were near the screen, nothing would be left to
        // show that distant images are not requested.
        QVERIFY(perto.size() >= 2 && perto.size() < paginas);
        QVERIFY(navegador->esperar(scriptCarregadas
                                       .arg(perto.size())));
        QTest::qWait(600);   // duas consultas a mais não pedem nada além
        // Compares which pages were requested, not just how many. Both lists are in ascending page
        // order.
        QCOMPARE(js(scriptPedidas).toArray(), perto);
        // One rendering per page: a page rendered twice would raise this count even though the
        // browser's list, which drops duplicates, stayed the same.
        QCOMPARE(servidor->renderizacoes(), perto.size());

        // No fim do documento: chegam as páginas perto do fim; as do meio, longe das
        // duas posições, continuam sem pedido.
        js(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight);"));
        // Pages already fetched remain in the browser's list, so the expectation is the union of
        // both positions. Appending keeps it sorted because the pages near the end have higher
        // numbers than those near the top.
        QJsonArray esperadas = perto;
        for (const QJsonValue numero : js(scriptPerto).toArray())
            if (!esperadas.contains(numero))
                esperadas.append(numero);
        // Without pages left over in the middle, the comparison below could not tell on-demand
        // loading from loading everything.
        QVERIFY(esperadas.size() < paginas);
        QVERIFY(navegador->esperar(scriptCarregadas
                                       .arg(esperadas.size())));
        QTest::qWait(600);
        QCOMPARE(js(scriptPedidas).toArray(), esperadas);
        QCOMPARE(servidor->renderizacoes(), esperadas.size());
        // The image delivered for the landscape page has the same height as its reservation.
        QCOMPARE(js(QStringLiteral("return document.querySelectorAll('.pagina img')[%1].naturalHeight;").arg(paginas - 1))
                     .toInt(),
                 800);
    }

    void seguirRolagemChegaNaPosicaoDoDesktop()
    {
        // The target is the top of the page within the document plus the given fraction of its
        // height, less the header that would cover it. A difference of 2 pixels is accepted for
        // rounding.
        const QString scriptAlvo = QStringLiteral(
            "const d = document.querySelectorAll('.pagina')[%1];"
            "const alvo = d.getBoundingClientRect().top + scrollY + %2 * d.offsetHeight"
            " - document.getElementById('cabecalho').offsetHeight;"
            "return Math.abs(scrollY - alvo) <= 2;");
        const auto rolar = [&](int pagina, double posicao) {
            servidor->executar([&](ServidorPartitura& s) { s.definirRolagem(pdf, pagina, posicao); });
        };
        js(QStringLiteral("window.scrollTo(0, 0);"));
        // Set while following is still off, so ticking the box has to jump to a position sent
        // earlier. The second call then checks a move received while following is on.
        rolar(6, 0.5);
        QVERIFY(!js(QStringLiteral("return document.getElementById('seguirRolagem').checked;")).toBool());
        QVERIFY(navegador->clicar(QStringLiteral("#seguirRolagem")));
        QVERIFY2(navegador->esperar(scriptAlvo.arg(6).arg(0.5)), qPrintable(js(QStringLiteral("return scrollY;")).toVariant().toString()));
        rolar(2, 0.25);
        QVERIFY(navegador->esperar(scriptAlvo.arg(2).arg(0.25)));
        // Switched off again because later tests scroll by themselves and a followed position
        // could move the page under them.
        QVERIFY(navegador->clicar(QStringLiteral("#seguirRolagem")));
        QVERIFY(!js(QStringLiteral("return document.getElementById('seguirRolagem').checked;")).toBool());
    }

    void toqueRegistraOPontoNaPagina()
    {
        // Centring keeps the point to be tapped inside the window. Page numbers count from zero,
        // so this is the second page.
        js(QStringLiteral("document.querySelectorAll('.pagina')[1].scrollIntoView({block: 'center'});"));
        // This page may only now be requested, and the tap is aimed at its image, so the image has
        // to be there first.
        QVERIFY(navegador->esperar(QStringLiteral("const i = document.querySelectorAll('.pagina img')[1];"
                                                  "return i.complete && i.naturalWidth > 0;")));
        const QJsonArray r = js(QStringLiteral(
            "const r = document.querySelectorAll('.pagina img')[1].getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")).toArray();
        const double esquerda = r.at(0).toDouble(), topo = r.at(1).toDouble();
        const double largura = r.at(2).toDouble(), altura = r.at(3).toDouble();
        // The fractions 0.7 and 0.4 differ, so swapped axes would be noticed. The tap needs whole
        // pixels, which is why the expected fractions are worked out again from x and y further
        // down.
        const int x = static_cast<int>(std::lround(esquerda + 0.7 * largura));
        const int y = static_cast<int>(std::lround(topo + 0.4 * altura));
        QVERIFY2(navegador->tocar(x, y), qPrintable(navegador->ultimoErro));

        QJsonObject registro;
        // The tap reaches the server through a separate request, so the record is read repeatedly
        // until it is no longer empty. The assignment inside the condition keeps the last one read
        // for the checks below.
        QTRY_VERIFY((registro = servidor->executar([](ServidorPartitura& s) { return s.apontamentoAtual(); })).size() > 0);
        QCOMPARE(registro.value("pagina").toInt(), 1);
        const double fx = (x - esquerda) / largura, fy = (y - topo) / altura;
        QVERIFY2(std::abs(registro.value("x").toDouble() - fx) <= 0.01, qPrintable(QString::number(registro.value("x").toDouble())));
        QVERIFY2(std::abs(registro.value("y").toDouble() - fy) <= 0.01, qPrintable(QString::number(registro.value("y").toDouble())));
        // Checks the test's own aim: rounding to whole pixels must not have moved the point
        // noticeably.
        QVERIFY(std::abs(fx - 0.7) < 0.01 && std::abs(fy - 0.4) < 0.01);
        // A resposta do POST põe a marca na página tocada.
        QVERIFY(navegador->esperar(QStringLiteral("return document.querySelectorAll('.pagina')[1].querySelector('.marca') !== null;")));
    }

    void nomeComMarcacaoApareceComoTexto()
    {
        // If this were inserted as markup, the broken image would run its handler and set
        // window.invadido, leaving a trace the test can look for.
        const QString nome = QStringLiteral("<img src=x onerror=\"window.invadido=1\">");
        const QString tom = QStringLiteral("<b>E</b>");
        servidor->carregar(pdf, nome, tom);
        const QString esperado = nome + QStringLiteral(" · Tom: ") + tom;
        // The text goes in as a script argument because it contains quotes and markup that would
        // need escaping inside the script.
        QVERIFY(navegador->esperar(QStringLiteral("return document.getElementById('titulo').textContent === arguments[0];"),
                                   10000, QJsonArray{esperado}));
        QCOMPARE(js(QStringLiteral("return document.title;")).toString(), esperado);
        // Equal text is not enough; having no child elements shows that no tag was interpreted in
        // the title.
        QCOMPARE(js(QStringLiteral("return document.getElementById('titulo').children.length;")).toInt(), 0);
        QCOMPARE(js(QStringLiteral("return document.querySelectorAll('img[src=x]').length;")).toInt(), 0);
        // An error handler runs some time after the element is created, so its absence means
        // something only after a pause.
        QTest::qWait(300);
        QVERIFY(js(QStringLiteral("return window.invadido === undefined;")).toBool());

        // Sem partitura: a mensagem do servidor no lugar das páginas.
        servidor->carregar(QString(), QString(), QString());
        QVERIFY(navegador->esperar(QStringLiteral(
            "return document.getElementById('mensagem').textContent === 'Aguardando uma música com partitura.'"
            " && document.querySelectorAll('.pagina').length === 0"
            " && document.getElementById('titulo').textContent === 'Partitura · Corvandale';")));
        // Puts the score back and waits for its pages, because the next test works on the first
        // one.
        servidor->carregar(pdf, QStringLiteral("Nome"), QStringLiteral("D"));
        QVERIFY(navegador->esperar(QStringLiteral("return document.querySelectorAll('.pagina').length === %1;").arg(paginas)));
    }

    void corvandaleReiniciadoVoltaAMostrarApontamentos()
    {
        js(QStringLiteral("window.scrollTo(0, 0);"));
        QVERIFY(navegador->esperar(QStringLiteral("const i = document.querySelectorAll('.pagina img')[0];"
                                                  "return i.complete && i.naturalWidth > 0;")));
        // Saved before the server is destroyed: the open page keeps asking the same port, so the
        // new server has to listen there.
        const quint16 porta = servidor->porta;
        servidor->executar([](ServidorPartitura& s) { s.registrarApontamento(0, 0.5, 0.5); });
        // The page must have shown a mark from the first server before the outage, otherwise the
        // restarted count would not be put to the test.
        QVERIFY(navegador->esperar(QStringLiteral("return document.querySelector('.marca') !== null;")));

        // Fora do ar: a página avisa e um toque não chega.
        servidor.reset();
        QVERIFY(navegador->esperar(QStringLiteral(
            "return document.getElementById('avisoConexao').textContent === 'Sem conexão com o Corvandale. Tentando reconectar…';")));
        // The image already loaded stays on the page without a server, so it can still be measured
        // and tapped at its centre.
        const QJsonArray r = js(QStringLiteral(
            "const r = document.querySelectorAll('.pagina img')[0].getBoundingClientRect();"
            "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];")).toArray();
        // The tap itself succeeds in the browser; what fails is sending it, and that has its own
        // notice apart from the connection one.
        QVERIFY(navegador->tocar(r.at(0).toInt(), r.at(1).toInt()));
        QVERIFY(navegador->esperar(QStringLiteral(
            "return document.getElementById('avisoApontamento').textContent === "
            "'Não foi possível enviar o apontamento. Tente novamente.';")));

        // Outro processo do Corvandale na mesma porta e chave: a contagem de
        // apontamentos recomeça em 1 e o celular aberto ainda mostra o primeiro.
        servidor = std::make_unique<ServidorTeste>();
        QVERIFY(servidor->iniciar(chave, porta));
        servidor->carregar(pdf, QStringLiteral("Nome"), QStringLiteral("D"));
        // Page 3 is used because the earlier mark was on page 0, so a mark there can only come
        // from the new server.
        servidor->executar([](ServidorPartitura& s) { s.registrarApontamento(3, 0.5, 0.5); });
        // Confirms the premise: the count did restart, so a page that accepted only numbers above
        // the last one seen would ignore this record.
        QCOMPARE(servidor->executar([](ServidorPartitura& s) { return s.apontamentoAtual(); }).value("ordem").toInt(), 1);
        // The page has to recover without being reloaded, showing the new mark and hiding the
        // connection notice within the same wait.
        QVERIFY(navegador->esperar(QStringLiteral(
            "return document.querySelectorAll('.pagina')[3].querySelector('.marca') !== null"
            " && document.getElementById('avisoConexao').hidden;"), 4000));
    }

    void chaveRenovadaPedeONovoLink()
    {
        // If the previous test stopped between destroying the server and creating the new one,
        // this pointer is null; failing here avoids dereferencing it.
        QVERIFY(servidor);
        const QString nova = QStringLiteral("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
        // The open page still sends the old key, so its next state request is refused.
        servidor->executar([&](ServidorPartitura& s) { s.definirChave(nova); });
        QVERIFY(navegador->esperar(QStringLiteral(
            "return document.getElementById('avisoConexao').textContent === "
            "'O link mudou. Abra o novo endereço mostrado no Corvandale.';")));
        // A consulta parou: nenhum pedido de estado depois do 403.
        const QString scriptConsultas = QStringLiteral(
            "return performance.getEntriesByType('resource').filter(e => e.name.includes('/partitura/estado?')).length;");
        // Counted only after the notice appears, when the refusal has already been handled. The
        // larger resource buffer set in initTestCase matters here: a full buffer would freeze this
        // count and make the comparison pass without proving anything.
        const int consultas = js(scriptConsultas).toInt();
        // Long enough for further polling to show up as a higher count.
        QTest::qWait(1500);
        QCOMPARE(js(scriptConsultas).toInt(), consultas);
    }
};

QTEST_GUILESS_MAIN(TstPaginaRede)
#include "tst_pagina_rede.moc"
