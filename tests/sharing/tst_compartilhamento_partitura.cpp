// Controlador do compartilhamento da partitura: chaves lidas, geradas e gravadas
// (com falha de gravação de verdade e o arquivo só do dono), partida automática,
// porta, música, rolagem e apontamentos, sempre contra o servidor real na sua
// thread, por sockets em 127.0.0.1. Configurações numa pasta nova por caso.
#include "CompartilhamentoTeste.h"
#include "ConfiguracaoTeste.h"
#include "PdfTeste.h"
#include "platform/ModoArquivo.h"

#include "sharing/ChaveAcesso.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <limits>

namespace {

// Two distinct keys of 64 lowercase hex digits. The tables derive their invalid variants from
// them, for example by cutting one to 63 digits.
const QString chaveA = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
const QString chaveB = QStringLiteral("fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210");
// The two failure texts are kept apart because they mark different points: the first is expected
// when the sheet key itself cannot be saved, the second when that key exists but starting still
// has to save the set of keys.
const QString textoFalhaChave = QStringLiteral("Não foi possível salvar a chave nas configurações do aplicativo.");
const QString textoFalhaChaves = QStringLiteral("Não foi possível salvar as chaves dos recursos do Remoto.");
const QString configPartitura = QStringLiteral("ServidorWeb/partitura/chave");
const QString configSetlist = QStringLiteral("ServidorWeb/setlist/chave");

// chaveValida also accepts uppercase, as the table of construcao expects, so the lowercase form of
// generated keys needs its own comparison.
bool minusculaHex(const QString& chave)
{
    return chaveValida(chave) && chave == chave.toLower();
}

} // namespace

// The PDFs are made once and shared by the cases, while the settings folder and the list of
// notices are renewed before each one. Controllers are locals of the test functions, so they are
// gone before cleanup removes the settings they use.
class TstCompartilhamentoPartitura : public QObject
{
    Q_OBJECT

    QTemporaryDir pasta;
    QString pdfA;   // três páginas
    QString pdfB;   // duas páginas
    std::unique_ptr<ConfiguracaoTeste> configuracao;
    // The notice function of each controller writes here by reference, so the list has to outlive
    // the controllers; as a member it does.
    QList<AvisoRegistrado> avisos;

    // Fichas das tabelas: "a", "a-outra" (o mesmo arquivo escrito de outro jeito), "b", "".
    QString caminho(const QString& ficha) const
    {
        if (ficha == QLatin1String("a"))
            return pdfA;
        // For a folder /t this gives /t//sub/.././a.pdf, which cleans to /t/a.pdf. The folder sub
        // is not created, so the path names the file once it is cleaned as text.
        if (ficha == QLatin1String("a-outra"))
            return pasta.path() + QStringLiteral("//sub/.././a.pdf");
        if (ficha == QLatin1String("b"))
            return pdfB;
        return {};
    }

    // Rodando numa porta do sistema com a partitura entregue; nulo se não iniciou.
    std::unique_ptr<CompartilhamentoPartitura> rodandoCom(const QString& pdf)
    {
        // Here the music is set after the start, so it has to reach a server already running;
        // musicaERolagem covers the opposite order. Callers check the result for null before using
        // it.
        auto c = novoCompartilhamento(avisos);
        QString erro;
        if (!c->iniciar(0, erro)) {
            qWarning("%s", qPrintable(erro));
            return nullptr;
        }
        c->definirMusica(pdf, QStringLiteral("Música"), QStringLiteral("C"));
        return c;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        pdfA = pasta.filePath(QStringLiteral("a.pdf"));
        pdfB = pasta.filePath(QStringLiteral("b.pdf"));
        // The documents differ in page count, three against two, so the number of pages in the
        // state shows which one is being served.
        QVERIFY(gravarArquivoTeste(pdfA, pdfTeste({paginaPdf(612, 792), paginaPdf(612, 792), paginaPdf(612, 792)})));
        QVERIFY(gravarArquivoTeste(pdfB, pdfTeste({paginaPdf(595, 842), paginaPdf(595, 842)})));
    }
    void init()
    {
        // The constructor redirects QSettings to the new folder. It has to come before any
        // controller is created, because the keys are read during construction.
        configuracao = std::make_unique<ConfiguracaoTeste>();
        QVERIFY(configuracao->valida());
        avisos.clear();
    }
    void cleanup() { configuracao.reset(); }

    // ---- Chaves lidas na construção e usadas na partida ---------------------------

    void construcao_data()
    {
        QTest::addColumn<QString>("partitura");   // vazia: não gravada
        QTest::addColumn<QString>("antiga");
        QTest::addColumn<QString>("setlist");
        QTest::addColumn<QString>("partituraLida");   // vazia: descartada
        QTest::addColumn<QString>("setlistLida");
        // One digit short: the sheet key is dropped, while the valid setlist key beside it
        // survives. One bad key does not cost the other.
        QTest::newRow("63 caracteres") << chaveA.left(63) << QString() << chaveB << QString() << chaveB;
        QTest::newRow("letra g") << chaveA.left(63) + QLatin1Char('g') << QString() << chaveB << QString() << chaveB;
        // An uppercase key is valid and is kept exactly as stored, not converted to lowercase.
        QTest::newRow("maiúsculas mantidas") << chaveA.toUpper() << QString() << chaveB << chaveA.toUpper() << chaveB;
        QTest::newRow("chave antiga lida") << QString() << chaveA << QString() << chaveA << QString();
        // The older entry counts just when the newer one is absent; with both present, chaveA from
        // the newer entry wins.
        QTest::newRow("nova antes da antiga") << chaveA << chaveB << QString() << chaveA << QString();
        QTest::newRow("antiga inválida") << QString() << QStringLiteral("xyz") << chaveB << QString() << chaveB;
        // Both entries hold chaveA. The sheet keeps it and the setlist key is discarded, since the
        // two must differ.
        QTest::newRow("setlist igual à partitura") << chaveA << QString() << chaveA << chaveA << QString();
        QTest::newRow("setlist inválida") << chaveA << QString() << chaveB.left(10) << chaveA << QString();
    }
    void construcao()
    {
        QFETCH(QString, partitura);
        QFETCH(QString, antiga);
        QFETCH(QString, setlist);
        QFETCH(QString, partituraLida);
        QFETCH(QString, setlistLida);
        // An empty cell leaves the entry out of the file, which is not the same as storing an
        // empty value.
        if (!partitura.isEmpty())
            configuracao->gravar(configPartitura, partitura);
        if (!antiga.isEmpty())
            configuracao->gravar(QStringLiteral("ServidorWeb/chave"), antiga);
        if (!setlist.isEmpty())
            configuracao->gravar(configSetlist, setlist);

        auto c = novoCompartilhamento(avisos);
        // Checked before starting: construction reads and filters the keys but does not generate
        // replacements, so a rejected key shows up as empty here.
        QCOMPARE(c->chavePartitura(), partituraLida);
        QCOMPARE(c->chaveSetlist(), setlistLida);

        QString erro;
        QVERIFY2(c->iniciar(0, erro), qPrintable(erro));
        const QString usada = c->chavePartitura();
        // Starting fills the gap. The generated key must differ from the rejected or older entry,
        // which rules out a repaired copy of either.
        if (partituraLida.isEmpty()) {
            QVERIFY(minusculaHex(usada));
            QVERIFY(usada != partitura && usada != antiga);
        } else {
            QCOMPARE(usada, partituraLida);
        }
        if (!setlistLida.isEmpty())
            QCOMPARE(c->chaveSetlist(), setlistLida);
        // Whatever was stored, a running controller holds two valid and different keys, and the
        // next checks require both to be in the settings as well.
        QVERIFY(chaveValida(c->chaveSetlist()));
        QVERIFY(c->chaveSetlist() != usada);
        QCOMPARE(configuracao->ler(configPartitura).toString(), usada);
        QCOMPARE(configuracao->ler(configSetlist).toString(), c->chaveSetlist());

        QCOMPARE(pedirEstado(c->portaAtiva(), usada).codigo, 200);
        // A chave do setlist fica reservada: nada é servido com ela.
        QCOMPARE(pedirEstado(c->portaAtiva(), c->chaveSetlist()).codigo, 403);
        QVERIFY(avisos.isEmpty());
    }

    // ---- Partida automática ------------------------------------------------------

    void partidaAutomatica_data()
    {
        QTest::addColumn<QVariant>("porta");
        QTest::addColumn<QVariant>("portaAntiga");
        QTest::addColumn<int>("esperada");
        // Stored ports are brought into the range 1024 to 65535: 80 rises to the lower bound, and
        // 70000 in the next row falls to the upper one.
        QTest::newRow("80 vira 1024") << QVariant(80) << QVariant() << 1024;
        QTest::newRow("70000 vira 65535") << QVariant(70000) << QVariant() << 65535;
        QTest::newRow("nenhuma: 8080") << QVariant() << QVariant() << 8080;
        // A text that is not a number ends at the lower bound, unlike a missing entry, which gives
        // the default 8080.
        QTest::newRow("\"abc\" vira 1024") << QVariant(QStringLiteral("abc")) << QVariant() << 1024;
        QTest::newRow("só a antiga") << QVariant() << QVariant(9000) << 9000;
        QTest::newRow("a nova antes da antiga") << QVariant(20000) << QVariant(9000) << 20000;
    }
    void partidaAutomatica()
    {
        QFETCH(QVariant, porta);
        QFETCH(QVariant, portaAntiga);
        QFETCH(int, esperada);
        // This entry is what makes the controller start by itself; semAtivoNaoInicia leaves it out
        // and expects no start.
        configuracao->gravar(QStringLiteral("ServidorWeb/ativo"), true);
        if (porta.isValid())
            configuracao->gravar(QStringLiteral("ServidorWeb/porta"), porta);
        if (portaAntiga.isValid())
            configuracao->gravar(QStringLiteral("PartituraRede/porta"), portaAntiga);
        // The port rule is checked first without a controller, so a wrong number is reported
        // separately from a failed start.
        QCOMPARE(int(CompartilhamentoPartitura::portaConfigurada()), esperada);

        auto c = novoCompartilhamento(avisos);
        QVERIFY(!c->rodando());   // só no laço de eventos
        // Waits for either outcome, a running server or a notice, so an occupied port does not use
        // up the whole timeout.
        QTRY_VERIFY(c->rodando() || !avisos.isEmpty());
        if (!avisos.isEmpty()) {
            // A failed start is excused when this test cannot listen on the port either. If the
            // port turns out to be free, the failure belongs to the controller and the test fails
            // instead of being skipped.
            QTcpServer teste;
            QVERIFY2(!teste.listen(QHostAddress::LocalHost, static_cast<quint16>(esperada)),
                     qPrintable(avisos.first().texto));
            QSKIP("a porta esperada está ocupada por outro programa nesta máquina");
        }
        QCOMPARE(int(c->portaAtiva()), esperada);
        QCOMPARE(pedirEstado(c->portaAtiva(), c->chavePartitura()).codigo, 200);
    }

    void semAtivoNaoInicia()
    {
        configuracao->gravar(QStringLiteral("ServidorWeb/porta"), portaLivre());
        auto c = novoCompartilhamento(avisos);
        // Gives the event loop time to run a start that might have been queued during
        // construction.
        QTest::qWait(100);
        QVERIFY(!c->rodando());
        QVERIFY(avisos.isEmpty());
        QVERIFY(c->enderecoRedeLocal().isEmpty());
    }

    void falhaDaPartidaAutomatica()
    {
        // ocupante holds the port for the whole test. outro fails on the same port just to obtain
        // the system's error text, which the notice has to repeat word for word.
        QTcpServer ocupante;
        QVERIFY(ocupante.listen(QHostAddress::LocalHost, 0));
        QTcpServer outro;
        QVERIFY(!outro.listen(QHostAddress::LocalHost, ocupante.serverPort()));
        configuracao->gravar(QStringLiteral("ServidorWeb/ativo"), true);
        configuracao->gravar(QStringLiteral("ServidorWeb/porta"), ocupante.serverPort());

        auto c = novoCompartilhamento(avisos);
        QTRY_COMPARE(avisos.size(), 1);
        // The automatic start has no window behind it, so the notice must come without a parent.
        QVERIFY(avisos.first().semPai);
        QCOMPARE(avisos.first().titulo, QStringLiteral("Não foi possível ativar o Remoto"));
        QCOMPARE(avisos.first().texto, outro.errorString());
        QVERIFY(!c->rodando());
        // A failed start leaves the saved choice on, so a later controller will try again.
        QCOMPARE(configuracao->ler(QStringLiteral("ServidorWeb/ativo")).toBool(), true);
    }

    // ---- Falhas de gravação e o modo do arquivo -----------------------------------

    void falhaAoGravarSemChave()
    {
        // Broken before the controller exists, so there is no key to read and a generated one
        // cannot be saved.
        QVERIFY(configuracao->quebrar());
        auto c = novoCompartilhamento(avisos);
        const quint16 porta = portaLivre();
        QString erro;
        QVERIFY(!c->iniciar(porta, erro));
        QCOMPARE(erro, textoFalhaChave);
        QVERIFY(!c->rodando());
        // The key that could not be saved must not stay in memory either, and the port must not
        // have been opened.
        QVERIFY(c->chavePartitura().isEmpty());
        QVERIFY(ninguemEscuta(porta));
    }

    void falhaAoGravarComChave()
    {
        configuracao->gravar(configPartitura, chaveA);
        auto c = novoCompartilhamento(avisos);
        QCOMPARE(c->chavePartitura(), chaveA);
        // The order matters: chaveA is loaded while the settings still work, and saving fails from
        // here on.
        QVERIFY(configuracao->quebrar());

        QString erro;
        // Renewal has to save before it switches: when saving fails, the key in use is still
        // chaveA.
        QVERIFY(!c->renovarChave(erro));
        QCOMPARE(erro, textoFalhaChave);
        QCOMPARE(c->chavePartitura(), chaveA);

        const quint16 porta = portaLivre();
        erro.clear();
        // The sheet key exists, but no setlist key was stored, so starting must save one and fails
        // with the text about the keys.
        QVERIFY(!c->iniciar(porta, erro));
        QCOMPARE(erro, textoFalhaChaves);
        QVERIFY(!c->rodando());
        QVERIFY(ninguemEscuta(porta));

        // Nada da chave nova ficou para trás: guardada e em uso, a antiga.
        QVERIFY(configuracao->consertar());
        QCOMPARE(configuracao->ler(configPartitura).toString(), chaveA);
        QVERIFY2(c->iniciar(0, erro), qPrintable(erro));
        QCOMPARE(pedirEstado(c->portaAtiva(), chaveA).codigo, 200);
        QCOMPARE(configuracao->ler(configPartitura).toString(), chaveA);
    }

    void arquivoSoDoDono_data()
    {
        QTest::addColumn<bool>("arquivoAntes");
        QTest::newRow("arquivo 0644 de antes") << true;
        QTest::newRow("sem arquivo") << false;
    }
    void arquivoSoDoDono()
    {
        QFETCH(bool, arquivoAntes);
        const QString arquivo = configuracao->arquivo();
        if (arquivoAntes) {
            // Writes an unrelated entry first, so the file exists with ordinary permissions. The
            // next check confirms that others can read it, otherwise the later restriction would
            // prove nothing.
            configuracao->gravar(QStringLiteral("JanelaPrincipal/maximizada"), true);
            QVERIFY(QFileInfo(arquivo).permissions().testFlag(QFileDevice::ReadOther));
        }
        auto c = novoCompartilhamento(avisos);
        QString erro;
        QVERIFY2(c->iniciar(0, erro), qPrintable(erro));
        QVERIFY(soDoDono(arquivo));
        c->parar();

        // A pasta inteira volta a ser legível por todos: a renovação refaz o 0600.
        QVERIFY(QFile::setPermissions(arquivo, QFileInfo(arquivo).permissions() | QFileDevice::ReadOther));
        QVERIFY(c->renovarChave(erro));
        QVERIFY(soDoDono(arquivo));

        // A later write from another part of the application must neither open the file to others
        // again nor lose the key. QSettings rewrites the file, so both are checked after it.
        configuracao->gravar(QStringLiteral("JanelaPrincipal/geometria"), QByteArray("x"));
        QVERIFY(soDoDono(arquivo));
        QCOMPARE(configuracao->ler(configPartitura).toString(), c->chavePartitura());
        QCOMPARE(configuracao->ler(QStringLiteral("JanelaPrincipal/geometria")).toByteArray(), QByteArray("x"));
        if (arquivoAntes)
            QCOMPARE(configuracao->ler(QStringLiteral("JanelaPrincipal/maximizada")).toBool(), true);
    }

    // ---- Renovação e parada ------------------------------------------------------

    void renovarChave()
    {
        auto c = novoCompartilhamento(avisos);
        QString erro;
        // Renewing also works on a stopped controller that has no key yet: it generates one and
        // saves it, and the start below uses that key instead of making another.
        QVERIFY(c->renovarChave(erro));
        const QString parada = c->chavePartitura();
        QVERIFY(minusculaHex(parada));
        QCOMPARE(configuracao->ler(configPartitura).toString(), parada);

        QVERIFY2(c->iniciar(0, erro), qPrintable(erro));
        const quint16 porta = c->portaAtiva();
        QCOMPARE(c->chavePartitura(), parada);
        QCOMPARE(pedirEstado(porta, parada).codigo, 200);

        QVERIFY(c->renovarChave(erro));
        const QString nova = c->chavePartitura();
        QVERIFY(minusculaHex(nova));
        QVERIFY(nova != parada && nova != c->chaveSetlist());
        QCOMPARE(configuracao->ler(configPartitura).toString(), nova);
        // The running server changes keys on the spot: the old one gets 403, the new one 200, and
        // the port stays the same.
        QCOMPARE(pedirEstado(porta, parada).codigo, 403);
        QCOMPARE(pedirEstado(porta, nova).codigo, 200);
        QCOMPARE(c->portaAtiva(), porta);

        c->parar();
        QVERIFY(!c->rodando());
        QVERIFY(ninguemEscuta(porta));
        // Stopping twice is allowed, and the key outlives the stop.
        c->parar();
        QVERIFY(!c->rodando());
        QCOMPARE(c->chavePartitura(), nova);
    }

    void destruicaoParaOServidor()
    {
        auto c = novoCompartilhamento(avisos);
        QString erro;
        QVERIFY2(c->iniciar(0, erro), qPrintable(erro));
        const quint16 porta = c->portaAtiva();
        QCOMPARE(pedirEstado(porta, c->chavePartitura()).codigo, 200);
        // Destruction has to have closed the port by the time reset returns, as the next line
        // tries to connect without waiting.
        c.reset();
        QVERIFY(ninguemEscuta(porta));
    }

    // ---- Música e rolagem lembradas ---------------------------------------------

    void musicaERolagem_data()
    {
        QTest::addColumn<QString>("rolagem");   // ficha do caminho da rolagem
        QTest::addColumn<int>("pagina");
        QTest::addColumn<double>("posicao");
        QTest::addColumn<QString>("segunda");   // ficha da segunda definirMusica
        QTest::addColumn<int>("paginaEsperada");
        QTest::addColumn<double>("posicaoEsperada");
        QTest::addColumn<int>("paginas");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Page 1 at 0.25 is set while stopped, the same file is set again, and the started server
        // reports 1 and 0.25 out of 3 pages.
        QTest::newRow("rolagem parado chega na partida") << "a" << 1 << 0.25 << "a" << 1 << 0.25 << 3;
        QTest::newRow("mesmo arquivo por outro caminho") << "a" << 1 << 0.25 << "a-outra" << 1 << 0.25 << 3;
        QTest::newRow("rolagem pelo outro caminho") << "a-outra" << 2 << 0.5 << "a" << 2 << 0.5 << 3;
        // Changing to b drops the remembered scroll, so the state shows page 0, position 0.0 and
        // the 2 pages of b.
        QTest::newRow("outro arquivo zera") << "a" << 1 << 0.25 << "b" << 0 << 0.0 << 2;
        QTest::newRow("sem partitura zera") << "a" << 1 << 0.25 << "" << 0 << 0.0 << 0;
        // Values out of range are limited and not refused: page -3 becomes 0 and position 1.7
        // becomes 1.0.
        QTest::newRow("página -3 e posição 1,7") << "a" << -3 << 1.7 << "a" << 0 << 1.0 << 3;
        // A NaN position turns into 0.0 while page 2 is kept.
        QTest::newRow("posição NaN") << "a" << 2 << nan << "a" << 2 << 0.0 << 3;
        // The scroll names b while a is the current file, so page 2 is ignored and the state stays
        // at 0.
        QTest::newRow("rolagem de outro arquivo ignorada") << "b" << 2 << 0.5 << "a" << 0 << 0.0 << 3;
        QTest::newRow("rolagem sem caminho ignorada") << "" << 2 << 0.5 << "a" << 0 << 0.0 << 3;
    }
    void musicaERolagem()
    {
        QFETCH(QString, rolagem);
        QFETCH(int, pagina);
        QFETCH(double, posicao);
        QFETCH(QString, segunda);
        QFETCH(int, paginaEsperada);
        QFETCH(double, posicaoEsperada);
        QFETCH(int, paginas);
        auto c = novoCompartilhamento(avisos);
        // The three calls happen before the start, so the state read later shows what the
        // controller remembered. The second definirMusica changes title and key even when the
        // file, and with it the scroll, stays the same.
        c->definirMusica(pdfA, QStringLiteral("Primeira"), QStringLiteral("G"));
        c->atualizarRolagem(caminho(rolagem), pagina, posicao);
        c->definirMusica(caminho(segunda), QStringLiteral("Segunda"), QStringLiteral("Bb"));

        QString erro;
        QVERIFY2(c->iniciar(0, erro), qPrintable(erro));
        const QJsonObject estado = estadoJson(c->portaAtiva(), c->chavePartitura());
        QCOMPARE(estado.value(QLatin1String("musica")).toString(), QStringLiteral("Segunda"));
        QCOMPARE(estado.value(QLatin1String("tom")).toString(), QStringLiteral("Bb"));
        QCOMPARE(estado.value(QLatin1String("paginas")).toInt(), paginas);
        const QJsonObject r = estado.value(QLatin1String("rolagem")).toObject();
        QCOMPARE(r.value(QLatin1String("pagina")).toInt(), paginaEsperada);
        QCOMPARE(r.value(QLatin1String("posicao")).toDouble(), posicaoEsperada);
    }

    void rolagemEApontamentoRodando()
    {
        auto c = rodandoCom(pdfA);
        QVERIFY(c);
        // The spy is attached before the pointing is published, otherwise the signal could be
        // missed.
        QSignalSpy recebidos(c.get(), &CompartilhamentoPartitura::apontamentoRecebido);
        c->atualizarRolagem(caminho(QStringLiteral("a-outra")), 2, 0.75);
        const quint16 porta = c->portaAtiva();
        const QString chave = c->chavePartitura();
        const QJsonObject rolagem = estadoJson(porta, chave).value(QLatin1String("rolagem")).toObject();
        QCOMPARE(rolagem.value(QLatin1String("pagina")).toInt(), 2);
        QCOMPARE(rolagem.value(QLatin1String("posicao")).toDouble(), 0.75);

        c->publicarApontamento(caminho(QStringLiteral("a-outra")), 1, 0.25, 0.5);
        QTRY_COMPARE(recebidos.size(), 1);
        const QList<QVariant> sinal = recebidos.takeFirst();
        // The signal carries pdfA, the path given to definirMusica, although the pointing was
        // published with the other spelling.
        QCOMPARE(sinal.mid(0, 4), (QList<QVariant>{pdfA, 1, 0.25, 0.5}));
        // The fifth argument is the remaining life in milliseconds: still above zero on arrival
        // and no longer than the full lifetime.
        QVERIFY(sinal.at(4).toInt() > 0 && sinal.at(4).toInt() <= ServidorPartitura::vidaApontamentoMs);
        const QJsonObject apontamento = estadoJson(porta, chave).value(QLatin1String("apontamento")).toObject();
        QCOMPARE(apontamento.value(QLatin1String("pagina")).toInt(), 1);

        // Fora do documento ou de outro arquivo: descartados em silêncio.
        c->publicarApontamento(pdfA, 3, 0.5, 0.5);
        // Pages count from 0, so a document of three accepts 0 to 2, and both 3 and -1 fall
        // outside. Coordinates are fractions of the page, which rules out 1.5 and NaN.
        c->publicarApontamento(pdfA, -1, 0.5, 0.5);
        c->publicarApontamento(pdfA, 0, 1.5, 0.5);
        c->publicarApontamento(pdfA, 0, 0.5, std::numeric_limits<double>::quiet_NaN());
        c->publicarApontamento(pdfB, 0, 0.5, 0.5);
        QTest::qWait(200);
        QCOMPARE(recebidos.size(), 0);
        // The same id shows that the discarded calls did not replace the pointing held by the
        // server.
        QCOMPARE(estadoJson(porta, chave).value(QLatin1String("apontamento")).toObject().value(QLatin1String("id")),
                 apontamento.value(QLatin1String("id")));

        c->parar();
        // The same file and valid coordinates are not enough once the server is stopped: no signal
        // may come.
        c->publicarApontamento(pdfA, 0, 0.5, 0.5);
        QTest::qWait(100);
        QCOMPARE(recebidos.size(), 0);
    }

    void apontamentoDoCelular()
    {
        auto c = rodandoCom(pdfB);
        QVERIFY(c);
        QSignalSpy recebidos(c.get(), &CompartilhamentoPartitura::apontamentoRecebido);
        const quint16 porta = c->portaAtiva();
        const QString chave = c->chavePartitura();
        // The request must name the version of the document being shown, so it is read from the
        // state first.
        const QByteArray versao = estadoJson(porta, chave).value(QLatin1String("versao")).toString().toLatin1();
        const QByteArray corpo = "{\"versao\":\"" + versao + "\",\"pagina\":1,\"x\":0.125,\"y\":0.875}";

        QCOMPARE(trocarHttp(porta, {postApontar(chave, corpo)}).codigo, 200);
        QTRY_COMPARE(recebidos.size(), 1);
        const QList<QVariant> sinal = recebidos.takeFirst();
        // 0.125 and 0.875 have exact binary forms, so they come through the JSON text unchanged
        // and can be compared directly.
        QCOMPARE(sinal.mid(0, 4), (QList<QVariant>{pdfB, 1, 0.125, 0.875}));
        QVERIFY(sinal.at(4).toInt() > 0 && sinal.at(4).toInt() <= ServidorPartitura::vidaApontamentoMs);

        // A interface presa além do prazo: o registro vencido na fila não é mostrado.
        QCOMPARE(trocarHttp(porta, {postApontar(chave, corpo)}).codigo, 200);
        // Sleeping blocks this thread without handling events, so the second pointing stays queued
        // until 100 ms past its lifetime. The events handled afterwards must then produce no
        // signal.
        QThread::msleep(ServidorPartitura::vidaApontamentoMs + 100);
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QCOMPARE(recebidos.size(), 0);
    }
};

// The test runs without a graphical application, which is enough because the notices are recorded
// instead of shown.
QTEST_GUILESS_MAIN(TstCompartilhamentoPartitura)
#include "tst_compartilhamento_partitura.moc"
