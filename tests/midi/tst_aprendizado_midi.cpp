// Modo de aprendizado MIDI em widgets de verdade numa janela fora da tela: cliques
// que armam, mensagens capturadas por processarMensagem, molduras conferidas pela
// imagem delas, menu de exclusão, eventos retidos, a ordem dos filtros da
// aplicação, e a barra de transporte e canais do mixer reais.
#include "ContadorEventos.h"
#include "midi/AmbienteMidiFalso.h"
#include "midi/controle/BordaMidi.h"
#include "midi/controle/ControleMidi.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/transport/BarraTransporte.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

// The key itself contains colons, so a step that carries a device key must be split from its right
// end. The same text is stored as an enabled input and passed as the origin to processarMensagem.
const QString pedal = QStringLiteral("0:0:Pedal:0");

// QSettings cannot be copied, so the helper must return it directly by value. Callers get a
// short-lived object for one read or write, or keep a local one as habilitarPedal does.
QSettings configuracao()
{
    return AmbienteMidiFalso::configuracao();
}

// Enables the pedal for both notes and CC, because the rows send both kinds from it. It has to run
// before a ControleMidi is built, and init repeats it since a row may leave other content under
// these keys.
void habilitarPedal()
{
    QSettings s = configuracao();
    s.setValue(QStringLiteral("MIDI/entradasNotas"), QStringList{pedal});
    s.setValue(QStringLiteral("MIDI/entradasCC"), QStringList{pedal});
}

// Marca nas configurações que uma gravação do controle apaga.
void marcarConfiguracao()
{
    // Overwrites the list that enabled the pedal. It is called after the ControleMidi exists, and
    // the later rows still expect the pedal's CC messages to be accepted, so they depend on the
    // list having been read before this point.
    configuracao().setValue(QStringLiteral("MIDI/entradasCC"), QStringList{QStringLiteral("marca")});
}

// True as soon as the key holds anything but the marker, so it detects a save without knowing what
// was saved. It says nothing useful unless marcarConfiguracao ran first.
bool configuracaoGravada()
{
    return configuracao().value(QStringLiteral("MIDI/entradasCC")).toStringList() != QStringList{"marca"};
}

// Text that does not parse yields an empty array rather than an error, so a typo in the JSON would
// show up as missing mappings.
QJsonArray json(const char* texto)
{
    return QJsonDocument::fromJson(texto).array();
}

// Yellow marks the armed control, green a mapped one and purple one with no mapping. The hex
// digits are lower case because QColor::name() returns them so and the comparison is on text.
const QString amarela = QStringLiteral("#ffd166");
const QString verde = QStringLiteral("#55d6a0");
const QString roxa = QStringLiteral("#b994ff");

// Anything that is not one of the three colours passes through unchanged. The empty string and the
// diagnostic texts of corDaBorda therefore reach the final comparison and show in the failure
// output.
QString nomeDaCor(const QString& hex)
{
    if (hex == amarela)
        return QStringLiteral("amarela");
    if (hex == verde)
        return QStringLiteral("verde");
    if (hex == roxa)
        return QStringLiteral("roxa");
    return hex;
}

// A cor da moldura do controle tirada da imagem dela: as quatro tiras de 2 pixels
// têm a cor e o miolo não. Vazio sem moldura; "#rrggbb" com uma.
QString corDaBorda(const QWidget* controle)
{
    // The search stops at direct children, so a frame belonging to a nested control is not counted
    // as this control's own.
    const QList<BordaMidi*> bordas = controle->findChildren<BordaMidi*>(Qt::FindDirectChildrenOnly);
    if (bordas.isEmpty())
        return QString();
    // A duplicate is reported as text instead of picking one frame, so a frame that was rebuilt
    // without removing the old one fails the comparison with its count.
    if (bordas.size() > 1)
        return QStringLiteral("%1 molduras").arg(bordas.size());
    // grab() renders the frame by itself, so this reading works for a hidden control and does not
    // show whether something covers the frame. paineisReais checks that against the window image.
    const QImage imagem = bordas.front()->grab().toImage();
    const int w = imagem.width(), h = imagem.height();
    const QColor cor = imagem.pixelColor(0, h / 2);
    // The reference is the pixel at the middle of the left edge, and these points must match it.
    // In a 40x40 image they include columns 1, 38 and 39 at row 20, rows 0, 1 and 39 at column 20,
    // and two opposite corners.
    const QList<QPoint> tiras{{1, h / 2}, {w - 1, h / 2}, {w - 2, h / 2}, {w / 2, 0}, {w / 2, 1}, {w / 2, h - 1},
                              {0, 0}, {w - 1, h - 1}};
    for (const QPoint& p : tiras)
        if (imagem.pixelColor(p) != cor)
            return QStringLiteral("tira falhada em %1,%2").arg(p.x()).arg(p.y());
    // Column 2 is the first pixel past the left strip, so a strip 3 pixels wide is rejected as
    // well as a filled centre.
    if (imagem.pixelColor(w / 2, h / 2) == cor || imagem.pixelColor(2, h / 2) == cor)
        return QStringLiteral("miolo pintado");
    return cor.name();
}

// Menu aberto pelo clique direito, se houver.
QMenu* menuAberto()
{
    // The cast gives null both when no popup is open and when the open popup is not a QMenu.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void girarRoda(QWidget* controle)
{
    // An angle delta of 120 is one standard wheel notch. sendEvent delivers it synchronously and
    // through the application's event filters, so the result can be checked on the next line.
    const QPointF centro = QRectF(controle->rect()).center();
    QWheelEvent roda(centro, controle->mapToGlobal(centro), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(controle, &roda);
}

// Uma janela com os controles aprendíveis de um canal, Play e um botão sem nome.
struct Painel
{
    // The window is held by value and parents every control below, so it owns them and the raw
    // pointers are only references into it.
    QWidget janela;
    QSlider* fader = nullptr;
    QSlider* pan = nullptr;
    QToolButton* mute = nullptr;
    QToolButton* solo = nullptr;
    QPushButton* play = nullptr;
    QPushButton* tap = nullptr;
    // The order of this list is the order of the text from bordas(). An entry must be removed when
    // its widget is deleted, since both lookups here would otherwise use a dead pointer.
    QList<QPair<QString, QWidget*>> controles;

    Painel()
    {
        auto* linha = new QHBoxLayout(&janela);
        // Tags a widget with the dynamic properties that make it learnable, then adds it to the
        // layout and the list. Names are decoded as UTF-8 because some contain a dash outside
        // Latin-1.
        auto acao = [&](QWidget* w, const char* nome, const char* id, const char* midiNome) {
            w->setProperty("midiAcao", QString::fromUtf8(id));
            // A null name leaves the property unset, which is different from setting an empty one.
            // The tap button uses this to exercise a control with an action and no display name.
            if (midiNome)
                w->setProperty("midiNome", QString::fromUtf8(midiNome));
            // Keeps enough room between the strips for corDaBorda to find an unpainted centre.
            w->setMinimumSize(40, 40);
            linha->addWidget(w);
            controles.append({QString::fromLatin1(nome), w});
        };
        fader = new QSlider(Qt::Vertical, &janela);
        fader->setRange(-601, 60);
        // This starting value is repeated as the baseline in aprendizado(), where only a different
        // value is reported. Changing it here means changing it there.
        fader->setValue(-100);
        fader->setMinimumHeight(120);
        acao(fader, "fader", "mixer/a/volume", "Track 1 — Volume");
        pan = new QSlider(Qt::Horizontal, &janela);
        pan->setRange(-100, 100);
        acao(pan, "pan", "mixer/a/pan", "Track 1 — Pan");
        mute = new QToolButton(&janela);
        mute->setCheckable(true);
        acao(mute, "mute", "mixer/a/mute", "Track 1 — Mute");
        solo = new QToolButton(&janela);
        solo->setCheckable(true);
        acao(solo, "solo", "mixer/a/solo", "Track 1 — Solo");
        play = new QPushButton(QStringLiteral("Play"), &janela);
        acao(play, "play", "play", "Play");
        tap = new QPushButton(QStringLiteral("TAP"), &janela);
        acao(tap, "tap", "tap", nullptr);
        janela.resize(520, 200);
        janela.show();
    }

    // Returns null for an unknown name. Steps without a target, such as "ligar", also get null,
    // and their branches do not use the widget.
    QWidget* controle(const QString& nome) const
    {
        for (const auto& [n, w] : controles)
            if (n == nome)
                return w;
        return nullptr;
    }

    // "fader:verde pan:roxa ..." na ordem dos controles; vazio sem moldura alguma.
    QString bordas() const
    {
        QStringList partes;
        // Without this flag a panel with no frames would give "fader: pan: ..." instead of the
        // empty string the rows expect. If just some frames are missing, the text is kept and
        // shows which ones.
        bool alguma = false;
        for (const auto& [nome, w] : controles) {
            const QString cor = nomeDaCor(corDaBorda(w));
            alguma = alguma || !cor.isEmpty();
            partes << nome + QLatin1Char(':') + cor;
        }
        return alguma ? partes.join(QLatin1Char(' ')) : QString();
    }
};

// Projeto de partida: volume e mute já mapeados.
const char* const mapeamentosIniciais = R"([
    {"acao": "mixer/a/volume", "nome": "Track 1 — Volume", "tipo": 176, "canal": 0, "controle": 7},
    {"acao": "mixer/a/mute", "nome": "Track 1 — Mute", "tipo": 144, "canal": 9, "controle": 36}])";

// QMap iterates in key order, so the text does not depend on the order of learning: mute, pan,
// solo, volume, play, tap. The starting JSON gives no ceiling, and the expected text ends in 60,
// so 60 is the default.
QString resumo(const QMap<QString, MapeamentoMidi>& mapeamentos)
{
    QStringList partes;
    for (auto it = mapeamentos.cbegin(); it != mapeamentos.cend(); ++it)
        partes << QStringLiteral("%1=%2/%3/%4/%5").arg(it.key()).arg(it->tipo).arg(it->canal).arg(it->numero).arg(
            it->maximoDb);
    return partes.join(QLatin1Char(' '));
}

// O filtro da janela principal, reduzido às teclas globais: instalado depois do
// controle MIDI, roda antes dele.
class FiltroTeclasGlobais : public QObject
{
public:
    // Return and Enter share one counter, so a test that presses both expects twice the count of
    // the other keys.
    int play = 0, stop = 0, partitura = 0;
    bool eventFilter(QObject*, QEvent* evento) override
    {
        // Only presses are consumed. The matching releases go on to the next filter and possibly
        // to the focused widget.
        if (evento->type() != QEvent::KeyPress)
            return false;
        switch (static_cast<QKeyEvent*>(evento)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ++play;
            return true;
        case Qt::Key_Space:
            ++stop;
            return true;
        case Qt::Key_P:
            ++partitura;
            return true;
        default:
            return false;
        }
    }
};

} // namespace

// Each test builds its own widgets and its own ControleMidi, with the widgets declared first so
// that the controller is destroyed while they still exist. The fake MIDI environment is shared by
// the whole run.
class TstAprendizadoMidi : public QObject
{
    Q_OBJECT

    AmbienteMidiFalso ambiente;

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }
    // Qt Test calls this before each data row as well as before each plain test, so the marker or
    // a save left by one row does not disable the pedal in the next.
    void init()
    {
        ambiente.iniciarTeste();
        habilitarPedal();
    }
    // O back end falso fica até o fim: a lista de saídas MIDI do processo, que os
    // canais do mixer criam, varre de novo a cada 2 s.
    void cleanupTestCase() { ambiente.encerrarTeste(); }

    // Cada linha parte do painel com volume e mute mapeados, executa os passos e
    // compara a última mensagem, as molduras, a tabela e o que mudou nos controles.
    void aprendizado_data()
    {
        QTest::addColumn<QStringList>("passos");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("bordas");
        QTest::addColumn<QString>("mapeamentos");
        QTest::addColumn<QString>("efeitos");

        const QString ligado = QStringLiteral(
            "MIDI: clique em Play, Stop, volume, pan, mute ou solo e envie uma mensagem. Clique direito para excluir.");
        // Each entry reads type/channel/number/ceiling. Type 144 is note on and 176 is control
        // change, with channels counted from 0, so the mute entry is note 36 on channel index 9.
        const QString iniciais = QStringLiteral("mixer/a/mute=144/9/36/60 mixer/a/volume=176/0/7/60");
        // As molduras de partida com as cores trocadas dadas.
        auto bordas = [](const QHash<QString, QString>& trocas = {}) {
            QStringList partes;
            // This order must match the order in which Painel registers its controls, because the
            // comparison is on the joined text. Passing {{"pan", "amarela"}} changes just that
            // entry and leaves the other five as listed.
            const QList<QPair<QString, QString>> partida{{"fader", "verde"}, {"pan", "roxa"}, {"mute", "verde"},
                                                         {"solo", "roxa"},   {"play", "roxa"}, {"tap", "roxa"}};
            for (const auto& [nome, cor] : partida)
                partes << nome + QLatin1Char(':') + trocas.value(nome, cor);
            return partes.join(QLatin1Char(' '));
        };
        // The prompt depends on the kind of control: sliders ask for a continuous CC, buttons
        // accept a note or a CC.
        const QString aguardaPan = QStringLiteral("Aguardando MIDI para Track 1 — Pan: mova um fader/knob (CC).");
        const QString aguardaPlay = QStringLiteral("Aguardando MIDI para Play: pressione uma nota ou botão (CC).");
        auto mapeado = [](const char* nome) {
            return QStringLiteral("Mapeado: %1. Clique em outro controle ou desative MIDI.").arg(QString::fromUtf8(nome));
        };
        auto linha = [](const char* nome, const QStringList& passos, const QString& mensagem, const QString& bordas,
                        const QString& mapeamentos, const char* efeitos = "") {
            QTest::newRow(nome) << passos << mensagem << bordas << mapeamentos << QString::fromUtf8(efeitos);
        };

        // Messages are packed with the status in the low byte: 0x7F07B0 is status B0, controller
        // 7, value 127, which sends the fader to its ceiling of 60. The mouse and Space each give
        // one click of Play, while the two presses are the clicks on Play and Mute.
        linha("desligado: os controles agem e não há moldura",
              {"clicar:play", "tecla:play", "msg:0x7F07B0", "clicar:mute"}, "", "", iniciais,
              "play=2 pressoes=2 fader=60 mute=1");
        // Sem o aprendizado, roda e clique duplo movem o fader: a linha dos retidos vale.
        linha("desligado: roda e clique duplo movem o fader", {"roda:fader", "duplo:fader"}, "", "", iniciais,
              "fader=-107");
        linha("ligado: uma moldura por controle na cor do estado", {"ligar"}, ligado, bordas(), iniciais);
        // Both messages match existing mappings, CC 7 for the volume and note 36 on channel index
        // 9 for mute. The empty effects column shows that learning mode stops dispatch even with
        // nothing armed.
        linha("ligado sem armar: mensagens não agem", {"ligar", "msg:0x7F07B0", "msg:0x7F2499"}, ligado, bordas(),
              iniciais);
        // 0x643C90 is note 60 with velocity 100. The armed control here is the pan slider, which
        // follows the CC-only rule, so it stays armed and nothing is saved.
        linha("fader armado recebe um pad: dica e segue amarelo", {"ligar", "clicar:pan", "msg:0x643C90"},
              "Mova um fader ou knob MIDI que envie CC para mapear este controle.", bordas({{"pan", "amarela"}}),
              iniciais);
        // 0x400AB2 splits into type 0xB0 = 176, channel 2, controller 10 and value 64, hence
        // 176/2/10. The hint given for the pad must not have disarmed the control.
        linha("fader armado: o pad dá a dica e o knob mapeia",
              {"ligar", "clicar:pan", "msg:0x643C90", "msg:0x400AB2"}, mapeado("Track 1 — Pan"),
              bordas({{"pan", "verde"}}), "mixer/a/mute=144/9/36/60 mixer/a/pan=176/2/10/60 mixer/a/volume=176/0/7/60",
              "atualizada=1 gravou=1");
        // 0x403C80 is a note off. Releasing the pad must not bring up the hint, so the last
        // message remains the prompt.
        linha("fader armado ignora note off sem dica", {"ligar", "clicar:pan", "msg:0x403C80"}, aguardaPan,
              bordas({{"pan", "amarela"}}), iniciais);
        // 0x0014B0 is controller 20 with value 0. A slider accepts value 0 as a capture, the new
        // mapping replaces the one on CC 7, and the ceiling goes from 60 to 0.
        linha("volume reaprendido com CC em 0: teto volta a 0 dB", {"ligar", "clicar:fader", "msg:0x0014B0"},
              mapeado("Track 1 — Volume"), bordas(), "mixer/a/mute=144/9/36/60 mixer/a/volume=176/0/20/0",
              "atualizada=1 gravou=1");
        // The same message that maps a slider is ignored by a button, for which value 0 counts as
        // a release.
        linha("play armado ignora CC 0", {"ligar", "clicar:play", "msg:0x0014B0"}, aguardaPlay,
              bordas({{"play", "amarela"}}), iniciais);
        linha("play armado: CC 0 ignorado, CC 90 mapeia", {"ligar", "clicar:play", "msg:0x0014B0", "msg:0x5A14B0"},
              mapeado("Play"), bordas({{"play", "verde"}}), iniciais + " play=176/0/20/60", "atualizada=1 gravou=1");
        // A note on with velocity 0 means note off in MIDI, so both note messages are releases.
        // 0xFA is a system message without a channel: it is stored whole as 250 with channel 0,
        // not split into a type and a channel of 10.
        linha("play armado: note on 0 e note off ignorados, start em canal e número 0",
              {"ligar", "clicar:play", "msg:0x003C93", "msg:0x403C83", "msg:0x0000FA"}, mapeado("Play"),
              bordas({{"play", "verde"}}), iniciais + " play=250/0/0/60", "atualizada=1 gravou=1");
        // Velocity 1 is the smallest value that counts as a press. Status 0x95 splits into 0x90 =
        // 144 and channel 5.
        linha("nota de velocidade 1 vira tipo 144", {"ligar", "clicar:play", "msg:0x013C95"}, mapeado("Play"),
              bordas({{"play", "verde"}}), iniciais + " play=144/5/60/60", "atualizada=1 gravou=1");
        // Play returns to purple and gets no mapping, so at most one control is armed at a time.
        // 0x7F2899 is note 40 on channel index 9.
        linha("armar outro controle troca o armado", {"ligar", "clicar:play", "clicar:solo", "msg:0x7F2899"},
              mapeado("Track 1 — Solo"), bordas({{"solo", "verde"}}),
              "mixer/a/mute=144/9/36/60 mixer/a/solo=144/9/40/60 mixer/a/volume=176/0/7/60", "atualizada=1 gravou=1");
        linha("aparelho não habilitado não chega à captura", {"ligar", "clicar:play", "msg@0:0:Outro:0:0x7F14B0"},
              aguardaPlay, bordas({{"play", "amarela"}}), iniciais);
        linha("controle sem midiNome: anunciado e mapeado com nome vazio", {"ligar", "clicar:tap", "msg:0x7F15B0"},
              mapeado(""), bordas({{"tap", "verde"}}), iniciais + " tap=176/0/21/60", "atualizada=1 gravou=1");
        // The effects column has no press count, so the right click was held back before reaching
        // the button, even though the menu had nothing to delete.
        linha("clique direito sem mapeamento: entrada desabilitada, o controle não recebe", {"ligar", "direito:play"},
              ligado, bordas(), iniciais, "menu=desabilitado");
        // Deleting emits no new message, so the earlier prompt is still the last one. The purple
        // frame, rather than yellow, is what proves that the control was disarmed.
        linha("clique direito num mapeado: exclui e desarma", {"ligar", "clicar:mute", "excluir:mute"},
              "Aguardando MIDI para Track 1 — Mute: pressione uma nota ou botão (CC).", bordas({{"mute", "roxa"}}),
              "mixer/a/volume=176/0/7/60", "menu=habilitado atualizada=1 gravou=1");
        linha("roda, tecla e clique duplo retidos", {"ligar", "roda:fader", "duplo:fader", "tecla:play"}, ligado,
              bordas(), iniciais);
        // The message after switching off moves the fader through its old mapping and does not
        // remap it, so the armed state did not survive.
        linha("desligar armado apaga as molduras e volta a despachar",
              {"ligar", "clicar:fader", "desligar", "msg:0x7F07B0"}, "Modo de aprendizado MIDI desativado.", "",
              iniciais, "fader=60");
        // While this property is set the frames stay visible, but the click reaches Play. The
        // message neither maps nor moves the fader, so dispatch remains suspended too.
        linha("configurando: cliques passam e nada arma", {"ligar", "configurando", "clicar:play", "msg:0x7F07B0"},
              ligado, bordas(), iniciais, "play=1 pressoes=1");
        // Loading notifies once but does not save, as the missing gravou=1 shows. The purple frame
        // on Play shows that the armed state was dropped.
        linha("mapeamentos carregados desarmam e refazem as molduras", {"ligar", "clicar:play", "carregar"},
              aguardaPlay, bordas(), iniciais, "atualizada=1");
    }
    // Runs one row: it sets up the panel and controller, interprets the steps in order and
    // collects what changed into one text. A step name that matches no branch fails the test
    // instead of being skipped.
    void aprendizado()
    {
        QFETCH(QStringList, passos);
        QFETCH(QString, mensagem);
        QFETCH(QString, bordas);
        QFETCH(QString, mapeamentos);
        QFETCH(QString, efeitos);

        Painel painel;
        QVERIFY(QTest::qWaitForWindowExposed(&painel.janela));
        ControleMidi controle;
        // The load and the marker come before the spies, so the notification from this setup is
        // not counted in the row's effects.
        controle.carregarMapeamentos(json(mapeamentosIniciais));
        marcarConfiguracao();
        QSignalSpy mensagens(&controle, &ControleMidi::mensagemAprendizado);
        QSignalSpy atualizada(&controle, &ControleMidi::atualizada);
        QSignalSpy plays(painel.play, &QPushButton::clicked);
        // This filter sits on each widget, and application filters run before object filters. A
        // press held back by the learning mode is therefore not counted here.
        ContadorEventos pressoes(QEvent::MouseButtonPress);
        for (const auto& [nome, w] : painel.controles)
            w->installEventFilter(&pressoes);

        QStringList observado;
        for (const QString& passo : passos) {
            // Takes everything after the first colon, so "clicar:play" gives "play".
            const QString alvo = passo.section(QLatin1Char(':'), 1);
            QWidget* w = painel.controle(alvo);
            if (passo == QLatin1String("ligar") || passo == QLatin1String("desligar")) {
                controle.definirAprendizado(passo == QLatin1String("ligar"));
            } else if (passo == QLatin1String("configurando")) {
                controle.setProperty("configurando", true);
            } else if (passo == QLatin1String("carregar")) {
                controle.carregarMapeamentos(json(mapeamentosIniciais));
            } else if (passo.startsWith(QLatin1String("msg"))) {
                // "msg:0x..." vem do pedal; "msg@chave:0x..." de outro aparelho.
                const QString hex = passo.section(QLatin1Char(':'), -1);
                // For "msg@0:0:Outro:0:0x7F14B0", mid(4) removes "msg@" and the section up to -2
                // drops the hex field, leaving "0:0:Outro:0" with its inner colons intact.
                const QString origem = passo.startsWith(QLatin1String("msg@")) ? passo.mid(4).section(QLatin1Char(':'), 0, -2)
                                                                                : pedal;
                bool ok = false;
                controle.processarMensagem(origem, hex.toInt(&ok, 16));
                QVERIFY(ok);
            } else if (passo.startsWith(QLatin1String("clicar:"))) {
                QTest::mouseClick(w, Qt::LeftButton);
            } else if (passo.startsWith(QLatin1String("duplo:"))) {
                QTest::mouseDClick(w, Qt::LeftButton);
            } else if (passo.startsWith(QLatin1String("tecla:"))) {
                // A Space press and release on the focused button is what Qt turns into a click,
                // so an unheld key shows up in the play count.
                w->setFocus();
                QTest::keyClick(w, Qt::Key_Space);
            } else if (passo.startsWith(QLatin1String("roda:"))) {
                girarRoda(w);
            } else if (passo.startsWith(QLatin1String("direito:")) || passo.startsWith(QLatin1String("excluir:"))) {
                // The menu has to be opened without blocking: a menu run in its own event loop
                // would keep this click from returning, and the checks below would not be reached.
                QTest::mouseClick(w, Qt::RightButton);
                QMenu* menu = menuAberto();
                QVERIFY(menu);
                // The control being the menu's parent is what ties their lifetimes, as
                // controleApagadoComOMenuAberto relies on.
                QCOMPARE(menu->parentWidget(), w);
                QCOMPARE(menu->actions().size(), 1);
                QAction* excluir = menu->actions().front();
                QCOMPARE(excluir->text(), QStringLiteral("Excluir mapeamento MIDI"));
                observado << (excluir->isEnabled() ? QStringLiteral("menu=habilitado")
                                                   : QStringLiteral("menu=desabilitado"));
                // Clicking at the entry's position exercises the menu as a user would, instead of
                // triggering the action directly.
                if (passo.startsWith(QLatin1String("excluir:")))
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(excluir).center());
                else
                    menu->close();
                // Waits for the popup to be gone, since an open one would take the next step's
                // input.
                QTRY_VERIFY(!menuAberto());
            } else {
                QFAIL(qPrintable(QStringLiteral("passo desconhecido: ") + passo));
            }
        }

        // Records a value only when it differs from its start, so a row lists just its changes.
        // The order of the calls below fixes the order of words in the effects column, after any
        // menu= entry added during the steps.
        auto contar = [&observado](const char* nome, int valor, int inicial = 0) {
            if (valor != inicial)
                observado << QStringLiteral("%1=%2").arg(QLatin1String(nome)).arg(valor);
        };
        contar("play", int(plays.count()));
        contar("pressoes", pressoes.quantos);
        contar("fader", painel.fader->value(), -100);
        contar("pan", painel.pan->value());
        contar("mute", painel.mute->isChecked());
        contar("solo", painel.solo->isChecked());
        contar("atualizada", int(atualizada.count()));
        contar("gravou", configuracaoGravada());
        // The first row group may emit no message at all, and last() on an empty spy is invalid,
        // hence the test for empty.
        QCOMPARE(mensagens.isEmpty() ? QString() : mensagens.last().at(0).toString(), mensagem);
        QCOMPARE(painel.bordas(), bordas);
        QCOMPARE(resumo(controle.mapeamentos()), mapeamentos);
        QCOMPARE(observado.join(QLatin1Char(' ')), efeitos);
    }

    // Barra de transporte e canais do mixer de verdade, ligados como na janela
    // principal: o botão MIDI liga o aprendizado, os controles deles armam e
    // mapeiam, as molduras seguem o layout e somem ao desligar.
    void paineisReais()
    {
        QWidget janela;
        auto* layout = new QVBoxLayout(&janela);
        auto* barra = new BarraTransporte(&janela);
        layout->addWidget(barra);
        auto* linha = new QHBoxLayout;
        layout->addLayout(linha, 1);
        QList<ColunaMixerTrack*> canais;
        for (int i = 1; i <= 3; ++i) {
            canais << new ColunaMixerTrack(i, &janela);
            linha->addWidget(canais.back());
        }
        // O terceiro é MIDI: fader, pan e solo ficam ocultos, com a ação.
        canais[2]->definirModoMidi(true);
        janela.resize(1100, 420);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));

        ControleMidi controle;
        // The button's signal drives the learning mode directly, so the clicks on it below cover
        // the whole path from toolbar to frames.
        connect(barra, &BarraTransporte::modoMidiAlterado, &controle, &ControleMidi::definirAprendizado);
        QSignalSpy mensagens(&controle, &ControleMidi::mensagemAprendizado);
        QSignalSpy plays(barra, &BarraTransporte::playPressed);
        auto* botaoMidi = barra->findChild<QToolButton*>(QStringLiteral("btnMidi"));
        auto* botaoPlay = barra->findChild<QToolButton*>(QStringLiteral("btnPlay"));
        QVERIFY(botaoMidi && botaoPlay);
        QTest::mouseClick(botaoMidi, Qt::LeftButton);
        QVERIFY(mensagens.last().at(0).toString().startsWith(QStringLiteral("MIDI: clique em Play")));

        QList<QWidget*> aprendiveis;
        // The search is recursive and includes hidden widgets, so the MIDI channel's hidden
        // controls are counted. The list is reused after each relayout, which requires that the
        // panels keep the same widgets.
        for (QWidget* w : janela.findChildren<QWidget*>())
            if (!w->property("midiAcao").toString().isEmpty())
                aprendiveis << w;
        // Doze botões na barra, quatro controles por canal.
        QCOMPARE(aprendiveis.size(), 12 + 3 * 4);
        // Cada moldura cobre o controle, está por cima (a imagem da janela mostra a
        // cor no canto) e deixa o clique no controle.
        auto conferirMolduras = [&] {
            const QImage tela = janela.grab().toImage();
            for (QWidget* w : aprendiveis) {
                const QString acao = w->property("midiAcao").toString();
                const QList<BordaMidi*> bordas = w->findChildren<BordaMidi*>(Qt::FindDirectChildrenOnly);
                if (bordas.size() != 1)
                    return acao + QStringLiteral(": %1 molduras").arg(bordas.size());
                BordaMidi* borda = bordas.front();
                if (borda->objectName() != QLatin1String("bordaAprendizadoMidi") || borda->geometry() != w->rect())
                    return acao + QStringLiteral(": moldura fora do controle");
                // isVisibleTo(w) is also true for a frame inside a hidden control, provided that
                // the frame itself was not hidden. This is what lets it appear together with the
                // control later.
                if (borda->isVisible() != w->isVisible() || !borda->isVisibleTo(w))
                    return acao + QStringLiteral(": moldura com visibilidade própria");
                if (!w->isVisible())
                    continue;
                // childAt returns the deepest child at a point. The frame covers the whole
                // control, so getting the control back means that the frame lets the mouse
                // through.
                const QPoint meio = w->mapTo(&janela, QRect(w->rect()).center());
                if (janela.childAt(meio) != w)
                    return acao + QStringLiteral(": o clique no meio não chega ao controle");
                // Here the pixel comes from the composed window, so a sibling or child painted
                // over the frame would give another colour.
                const QPoint canto = w->mapTo(&janela, QPoint(0, 0));
                if (tela.pixelColor(canto).name() != corDaBorda(w))
                    return acao + QStringLiteral(": a moldura não aparece por cima");
            }
            return QString();
        };
        QCOMPARE(conferirMolduras(), QString());
        QCOMPARE(corDaBorda(botaoPlay), roxa);
        QSlider* faderOculto = canais[2]->findChild<QSlider*>(QStringLiteral("faderVolume"));
        QVERIFY(faderOculto && !faderOculto->isVisible());

        // Play da barra: arma sem tocar; um CC o mapeia.
        QTest::mouseClick(botaoPlay, Qt::LeftButton);
        QCOMPARE(plays.count(), 0);
        QCOMPARE(mensagens.last().at(0).toString(),
                 QStringLiteral("Aguardando MIDI para Play: pressione uma nota ou botão (CC)."));
        QCOMPARE(corDaBorda(botaoPlay), amarela);
        controle.processarMensagem(pedal, 0x7F14B0);
        QCOMPARE(mensagens.last().at(0).toString(),
                 QStringLiteral("Mapeado: Play. Clique em outro controle ou desative MIDI."));
        QCOMPARE(corDaBorda(botaoPlay), verde);

        // Fader e Mute dos canais, com seus nomes de canal.
        auto* fader1 = canais[0]->findChild<QSlider*>(QStringLiteral("faderVolume"));
        QVERIFY(fader1);
        // The click that arms and the wheel step after it are both covered by this one comparison:
        // neither may move the slider.
        const int volumeAntes = fader1->value();
        QTest::mouseClick(fader1, Qt::LeftButton);
        girarRoda(fader1);
        QCOMPARE(fader1->value(), volumeAntes);
        QCOMPARE(mensagens.last().at(0).toString(),
                 QStringLiteral("Aguardando MIDI para Track 1 — Volume: mova um fader/knob (CC)."));
        // Controller 7 with value 0 sets the ceiling to 0. The final step of this test depends on
        // it.
        controle.processarMensagem(pedal, 0x0007B0);
        const QString acaoVolume = fader1->property("midiAcao").toString();
        QCOMPARE(controle.mapeamentos().value(acaoVolume).maximoDb, 0);
        auto* mute2 = canais[1]->findChild<QToolButton*>(QStringLiteral("btnMute"));
        QVERIFY(mute2);
        QSignalSpy mutes(canais[1], &ColunaMixerTrack::muteAlterado);
        QTest::mouseClick(mute2, Qt::LeftButton);
        QVERIFY(!mute2->isChecked());
        // The message that creates the mapping must not also act on the control, so the mute
        // signal count below is still 0.
        controle.processarMensagem(pedal, 0x7F2499);
        QCOMPARE(mensagens.last().at(0).toString(),
                 QStringLiteral("Mapeado: Track 2 — Mute. Clique em outro controle ou desative MIDI."));
        QCOMPARE(mutes.count(), 0);

        // O layout refeito numa janela maior e depois menor: as molduras acompanham.
        const QSize faderAntes = fader1->size();
        janela.resize(1300, 620);
        // The layout may need turns of the event loop, so the size is polled. The frame check
        // after it is not retried, so the frames must already have followed by then.
        QTRY_VERIFY(fader1->size() != faderAntes);
        QCOMPARE(conferirMolduras(), QString());
        janela.resize(900, 360);
        QTRY_VERIFY(fader1->height() < faderAntes.height());
        QCOMPARE(conferirMolduras(), QString());

        // O canal MIDI volta a áudio: o fader oculto aparece com a moldura no lugar.
        canais[2]->definirModoMidi(false);
        QTRY_VERIFY(faderOculto->isVisible());
        QCOMPARE(conferirMolduras(), QString());

        // Desligado pelo botão: nenhuma moldura fica, e os mapeamentos aprendidos agem.
        QTest::mouseClick(botaoMidi, Qt::LeftButton);
        QCOMPARE(mensagens.last().at(0).toString(), QStringLiteral("Modo de aprendizado MIDI desativado."));
        // This is checked right after the click, so the frames must be gone at once, not merely
        // scheduled for deletion.
        QVERIFY(janela.findChildren<BordaMidi*>().isEmpty());
        controle.processarMensagem(pedal, 0x7F14B0);
        QCOMPARE(plays.count(), 1);
        controle.processarMensagem(pedal, 0x7F2499);
        QVERIFY(mute2->isChecked());
        QCOMPARE(mutes.count(), 1);
        controle.processarMensagem(pedal, 0x7F07B0);
        // Value 127 sends the fader to 0 because the relearned ceiling is 0. With the default
        // ceiling of 60 it would have gone to 60.
        QCOMPARE(fader1->value(), 0);
    }

    // A janela principal instala o seu filtro depois do controle MIDI, e o último
    // instalado roda primeiro: Space, Return e P agem com um controle aprendível
    // em foco. Na ordem inversa o aprendizado os reteria.
    void teclasGlobais_data()
    {
        QTest::addColumn<bool>("janelaDepois");
        QTest::addColumn<int>("esperado");
        QTest::newRow("filtro da janela depois, como no programa") << true << 1;
        // Zero is expected because the controller's filter sees the keys first and keeps them.
        // This row shows that the result depends on the order.
        QTest::newRow("filtro da janela antes") << false << 0;
    }
    void teclasGlobais()
    {
        QFETCH(bool, janelaDepois);
        QFETCH(int, esperado);
        Painel painel;
        QVERIFY(QTest::qWaitForWindowExposed(&painel.janela));
        auto janelaPrincipal = std::make_unique<FiltroTeclasGlobais>();
        // One of the two installs runs, before or after the controller is built.
        // definirAprendizado comes after both, so the first row also requires the controller's
        // filter to be in place from construction.
        if (!janelaDepois)
            qApp->installEventFilter(janelaPrincipal.get());
        ControleMidi controle;
        if (janelaDepois)
            qApp->installEventFilter(janelaPrincipal.get());
        controle.definirAprendizado(true);
        QSignalSpy plays(painel.play, &QPushButton::clicked);

        painel.play->setFocus();
        QTest::keyClick(painel.play, Qt::Key_Space);
        QTest::keyClick(painel.play, Qt::Key_Return);
        QTest::keyClick(painel.play, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(painel.play, Qt::Key_P);
        QCOMPARE(janelaPrincipal->stop, esperado);
        // Return and the keypad Enter both add to this counter, hence the factor of 2.
        QCOMPARE(janelaPrincipal->play, 2 * esperado);
        QCOMPARE(janelaPrincipal->partitura, esperado);
        // O Space não vira clique no botão em foco nem pela soltura.
        QCOMPARE(plays.count(), 0);
    }

    // Um controle apagado com o menu de exclusão aberto (o mixer refeito) leva o
    // menu junto; nada depois toca o controle nem a moldura dele.
    void controleApagadoComOMenuAberto()
    {
        Painel painel;
        QVERIFY(QTest::qWaitForWindowExposed(&painel.janela));
        ControleMidi controle;
        controle.carregarMapeamentos(json(mapeamentosIniciais));
        controle.definirAprendizado(true);
        QTest::mouseClick(painel.mute, Qt::RightButton);
        // QPointer turns null when its object is destroyed, which lets the test ask about the menu
        // and the frame after the deletion without touching freed memory.
        const QPointer<QMenu> menu = menuAberto();
        QVERIFY(menu);
        QVERIFY(menu->actions().front()->isEnabled());
        const QPointer<BordaMidi> borda = painel.mute->findChild<BordaMidi*>();
        QVERIFY(borda);

        // Deleting the button destroys its children, which include both the menu and the frame.
        // painel.mute is left dangling, so it is not used again and its entry is removed from the
        // list.
        delete painel.mute;
        painel.controles.removeIf([](const auto& par) { return par.first == QLatin1String("mute"); });
        QVERIFY(!menu);
        QVERIFY(!borda);
        QTRY_VERIFY(!menuAberto());
        // Mappings are keyed by action rather than by widget, so this one outlives the button and
        // can apply to a control recreated with the same action.
        QVERIFY(controle.mapeamentos().contains(QStringLiteral("mixer/a/mute")));

        // Molduras refeitas e redimensionadas sem o controle que sumiu.
        QTest::mouseClick(painel.play, Qt::LeftButton);
        QCOMPARE(corDaBorda(painel.play), amarela);
        painel.janela.resize(700, 260);
        // The frame is looked up again on each retry, so the check holds even if it is replaced
        // while waiting.
        QTRY_COMPARE(painel.play->findChild<BordaMidi*>()->geometry(), painel.play->rect());
        controle.definirAprendizado(false);
        QVERIFY(painel.janela.findChildren<BordaMidi*>().isEmpty());
    }

    // Destruir o controle com o aprendizado ligado apaga as molduras.
    void destruirApagaAsMolduras()
    {
        Painel painel;
        auto controle = std::make_unique<ControleMidi>();
        controle->definirAprendizado(true);
        // One frame per registered control, six here. This establishes that there was something to
        // remove before the controller is destroyed.
        QCOMPARE(painel.janela.findChildren<BordaMidi*>().size(), painel.controles.size());
        controle.reset();
        QVERIFY(painel.janela.findChildren<BordaMidi*>().isEmpty());
        // O filtro saiu junto: o clique volta ao botão.
        QSignalSpy plays(painel.play, &QPushButton::clicked);
        QTest::mouseClick(painel.play, Qt::LeftButton);
        QCOMPARE(plays.count(), 1);
    }
};

// Provides the main function with an application object, which widgets need. The moc include after
// it is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TstAprendizadoMidi)
#include "tst_aprendizado_midi.moc"
