/*
 * Drives a headless Chromium from a test by sending WebDriver commands as JSON over HTTP and
 * reading the JSON replies. iniciar has to succeed first: it starts the driver, learns its port
 * from its output and opens a session, and porta and sessao then address the page commands. Those
 * commands go through pedir, which blocks the caller in a local event loop, and falhou tells an
 * error reply from a good one. encerrar takes session, driver and process group down in that
 * order, and it also works after an iniciar that stopped halfway.
 */
#pragma once
// Chromium sem tela guiado pelo JSON WebDriver do chromedriver em 127.0.0.1. O
// chromedriver sobe num grupo de processos próprio, com o navegador dentro dele,
// sob um sh que mata o grupo inteiro quando a entrada dele fecha: no fim normal
// (destrutor, também depois de uma verificação que falhou) e quando o processo do
// teste morre de vez.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

class NavegadorTeste
{
public:
    // Requests go to the loopback address, so a proxy configured on the machine must not get in
    // between.
    NavegadorTeste() { rede.setProxy(QNetworkProxy::NoProxy); }
    ~NavegadorTeste() { encerrar(); }
    NavegadorTeste(const NavegadorTeste&) = delete;
    NavegadorTeste& operator=(const NavegadorTeste&) = delete;

    bool iniciar(int largura, int altura, QString& erro)
    {
        // Both programs are looked up before a process is started, so a machine without them gets
        // the install hint and nothing has to be undone.
        const QString chromedriver = QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromedriver.isEmpty() || chromium.isEmpty()) {
            erro = QStringLiteral("chromium e chromium-driver são necessários: bash scripts/dependencias.sh");
            return false;
        }
        if (!perfil.isValid()) {
            erro = QStringLiteral("sem pasta temporária para o perfil do navegador");
            return false;
        }
        // Sessão própria: o sh lidera o grupo que o chromedriver e o navegador herdam.
        driver.setChildProcessModifier([] { ::setsid(); });
        // With both channels merged, the port line is found whichever stream it comes on, and
        // error output ends up in the same text.
        driver.setProcessChannelMode(QProcess::MergedChannels);
        // The path after the script becomes $0. Port 0 lets the driver choose a free port, and cat
        // holds the shell until its input closes; the kill with a minus sign before $$ then hits
        // the whole group, the shell included.
        driver.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("\"$0\" --port=0 & cat >/dev/null; kill -s KILL -- -$$"),
                      chromedriver});
        if (!driver.waitForStarted(5000)) {
            erro = QStringLiteral("chromedriver não iniciou: ") + driver.errorString();
            return false;
        }
        // After setsid the shell's process id is also its group id, which is why encerrar can pass
        // it negated to kill.
        grupo = static_cast<pid_t>(driver.processId());
        const QRegularExpression pronto(QStringLiteral("started successfully on port (\\d+)"));
        QByteArray saida;
        QElapsedTimer relogio;
        relogio.start();
        // Output is accumulated because the port line may arrive in pieces. The shell stays alive
        // in cat even if the driver dies, so in that case the loop ends by the 15 second limit and
        // not by the process state.
        while (porta == 0 && relogio.elapsed() < 15000 && driver.state() == QProcess::Running) {
            driver.waitForReadyRead(200);
            saida += driver.readAll();
            const auto achado = pronto.match(QString::fromUtf8(saida));
            if (achado.hasMatch())
                porta = achado.captured(1).toUShort();
        }
        if (porta == 0) {
            erro = QStringLiteral("chromedriver não informou a porta: ") + QString::fromUtf8(saida);
            return false;
        }

        QJsonArray argumentos{QStringLiteral("--headless=new"), QStringLiteral("--user-data-dir=") + perfil.path(),
                              QStringLiteral("--disable-background-networking"),
                              QStringLiteral("--window-size=%1,%2").arg(largura).arg(altura)};
        if (::geteuid() == 0)
            argumentos.append(QStringLiteral("--no-sandbox"));   // o Chromium recusa o sandbox como root
        const QJsonObject opcoes{{QStringLiteral("binary"), chromium}, {QStringLiteral("args"), argumentos}};
        const QJsonObject capacidades{
            {QStringLiteral("alwaysMatch"),
             QJsonObject{{QStringLiteral("browserName"), QStringLiteral("chrome")},
                         {QStringLiteral("goog:chromeOptions"), opcoes}}}};
        // The driver launches the browser before it answers, hence the longer limit. A timeout or
        // an error reply has no sessionId, so both leave sessao empty and reach the check below.
        const QJsonObject resposta =
            pedir("POST", QStringLiteral("/session"), QJsonObject{{QStringLiteral("capabilities"), capacidades}}, 60000);
        sessao = resposta.value(QStringLiteral("value")).toObject().value(QStringLiteral("sessionId")).toString();
        if (sessao.isEmpty()) {
            erro = QStringLiteral("sessão WebDriver recusada: ") + QString::fromUtf8(QJsonDocument(resposta).toJson());
            return false;
        }
        return true;
    }

    // Each step is guarded by its own field and the field is reset afterwards, so a second call
    // does nothing. The session goes first because deleting it needs the driver still answering on
    // porta.
    void encerrar()
    {
        if (!sessao.isEmpty())
            pedir("DELETE", QStringLiteral("/session/") + sessao, {}, 10000);
        sessao.clear();
        if (porta != 0)
            pedir("GET", QStringLiteral("/shutdown"), {}, 5000);
        porta = 0;
        if (driver.state() != QProcess::NotRunning) {
            driver.closeWriteChannel();   // o sh mata o grupo
            // Fallback for a shell that did not finish in time. The test on grupo matters: kill
            // with 0 would signal the test's own process group.
            if (!driver.waitForFinished(5000) && grupo > 0)
                ::kill(-grupo, SIGKILL);
            driver.waitForFinished(5000);
        }
        grupo = 0;
    }

    bool navegar(const QString& url)
    {
        return !falhou(pedir("POST", caminhoSessao(QStringLiteral("/url")), QJsonObject{{QStringLiteral("url"), url}}));
    }

    // Roda `script` (corpo de função) na página; devolve seu retorno.
    QJsonValue js(const QString& script, const QJsonArray& argumentos = {})
    {
        // As the script is a function body, it needs an explicit return and finds its parameters
        // in arguments: "return arguments[0] + 1" with {2} gives 3.
        const QJsonObject r = pedir("POST", caminhoSessao(QStringLiteral("/execute/sync")),
                                    QJsonObject{{QStringLiteral("script"), script}, {QStringLiteral("args"), argumentos}});
        // On failure the returned value is the driver's error object or undefined, so a caller
        // that must tell this from a real result looks at ultimoErro.
        ultimoErro = falhou(r) ? QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)) : QString();
        return r.value(QStringLiteral("value"));
    }

    // Espera até `script` devolver true.
    bool esperar(const QString& script, int limiteMs = 10000, const QJsonArray& argumentos = {})
    {
        QElapsedTimer relogio;
        relogio.start();
        do {
            // The script runs at least once, even with a limit of 0. toBool is false for anything
            // but a JSON true, so 1, a text or a failed script counts as not ready yet.
            if (js(script, argumentos).toBool())
                return true;
            QTest::qWait(50);
        } while (relogio.elapsed() < limiteMs);
        return false;
    }

    bool clicar(const QString& seletor)
    {
        // Clicking takes two commands: the selector is first resolved to an element reference, and
        // that reference then goes into the click path.
        const QJsonObject achado =
            pedir("POST", caminhoSessao(QStringLiteral("/element")),
                  QJsonObject{{QStringLiteral("using"), QStringLiteral("css selector")}, {QStringLiteral("value"), seletor}});
        // This long name is the fixed key the WebDriver standard uses for element references. When
        // nothing matches, the key is absent, the text is empty and no click is sent.
        const QString elemento =
            achado.value(QStringLiteral("value")).toObject().value(QStringLiteral("element-6066-11e4-a52e-4f735466cecf")).toString();
        return !elemento.isEmpty()
               && !falhou(pedir("POST", caminhoSessao(QStringLiteral("/element/%1/click").arg(elemento)), QJsonObject{}));
    }

    // Toque de mouse no ponto (x, y) da janela, em pixels CSS: move, aperta, solta.
    bool tocar(int x, int y)
    {
        // The actions run in list order. The 60 ms pause keeps the button down between press and
        // release.
        const QJsonArray acoes{
            QJsonObject{{QStringLiteral("type"), QStringLiteral("pointerMove")}, {QStringLiteral("duration"), 0},
                        {QStringLiteral("origin"), QStringLiteral("viewport")}, {QStringLiteral("x"), x},
                        {QStringLiteral("y"), y}},
            QJsonObject{{QStringLiteral("type"), QStringLiteral("pointerDown")}, {QStringLiteral("button"), 0}},
            QJsonObject{{QStringLiteral("type"), QStringLiteral("pause")}, {QStringLiteral("duration"), 60}},
            QJsonObject{{QStringLiteral("type"), QStringLiteral("pointerUp")}, {QStringLiteral("button"), 0}},
        };
        const QJsonObject ponteiro{{QStringLiteral("type"), QStringLiteral("pointer")},
                                   {QStringLiteral("id"), QStringLiteral("mouse")},
                                   {QStringLiteral("parameters"), QJsonObject{{QStringLiteral("pointerType"), QStringLiteral("mouse")}}},
                                   {QStringLiteral("actions"), acoes}};
        return !falhou(pedir("POST", caminhoSessao(QStringLiteral("/actions")),
                             QJsonObject{{QStringLiteral("actions"), QJsonArray{ponteiro}}}));
    }

    // Compact JSON of the reply when the last js call failed, empty when it worked. navegar,
    // clicar and tocar do not touch it.
    QString ultimoErro;

private:
    QString caminhoSessao(const QString& resto) const { return QStringLiteral("/session/") + sessao + resto; }

    // An error arrives as {"value":{"error":...}}, while a command without a result answers
    // {"value":null} and passes. An empty object, which pedir returns on timeout or unreadable
    // JSON, counts as failure.
    static bool falhou(const QJsonObject& resposta)
    {
        const QJsonValue valor = resposta.value(QStringLiteral("value"));
        return resposta.isEmpty() || (valor.isObject() && valor.toObject().contains(QStringLiteral("error")));
    }

    QJsonObject pedir(const QByteArray& metodo, const QString& caminho, const QJsonObject& corpo, int limiteMs = 20000)
    {
        QNetworkRequest pedido(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(porta).arg(caminho)));
        pedido.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // corpo is used for POST alone; GET and DELETE go out without a body.
        const QByteArray dados = metodo == "POST" ? QJsonDocument(corpo).toJson(QJsonDocument::Compact) : QByteArray();
        QNetworkReply* resposta = rede.sendCustomRequest(pedido, metodo, dados);
        QEventLoop laco;
        // The loop is the timer's context object, so a timer still pending when pedir returns is
        // dropped with it.
        QTimer::singleShot(limiteMs, &laco, &QEventLoop::quit);
        QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
        if (!resposta->isFinished())
            laco.exec();
        // An unfinished reply is treated as no text, which becomes an empty object below. abort
        // then ends the transfer, and deleteLater frees the reply.
        const QByteArray texto = resposta->isFinished() ? resposta->readAll() : QByteArray();
        resposta->abort();
        resposta->deleteLater();
        return QJsonDocument::fromJson(texto).object();
    }

    QNetworkAccessManager rede;
    QProcess driver;
    // The destructor body runs encerrar before members are destroyed, so the browser is told to
    // stop before this folder is removed.
    QTemporaryDir perfil;     // --user-data-dir novo a cada execução
    pid_t grupo = 0;
    // Zero means that no driver port is known; the wait in iniciar and the shutdown request in
    // encerrar both depend on it.
    quint16 porta = 0;
    QString sessao;
};
