// Um canal do mixer de verdade, fora da tela: seletor de rota (áudio, grupo,
// MIDI, partitura e vídeo) seguindo as saídas configuradas, layout por largura
// sem nada cortado, nomes de aprendizado MIDI, sinais e o estado salvo.

#include "AmbienteMixer.h"

#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/IndicadorNotasMidi.h"
#include "panels/mixer/SliderPan.h"
#include "panels/mixer/VUMeterWidget.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include <memory>

namespace {

// The kinds of column the tests tell apart. criarCanal() turns each into constructor arguments,
// properties and mode calls; Master and Metronomo are output channels, the others are tracks.
enum class Tipo { Audio, Cue, Grupo, Midi, Partitura, Video, Master, Metronomo };

// Um canal como o mixer o monta para cada tipo de coluna.
std::unique_ptr<ColunaMixerTrack> criarCanal(Tipo tipo, int indice = 3)
{
    // Output channels are recognised by index 0 or -1 and the last constructor argument. They
    // return early because none of the track properties or modes below apply to them.
    if (tipo == Tipo::Master || tipo == Tipo::Metronomo)
        return std::make_unique<ColunaMixerTrack>(tipo == Tipo::Master ? 0 : -1, nullptr, true);
    // The default index 3 is what later gives the MIDI channel name "Track 3".
    auto canal = std::make_unique<ColunaMixerTrack>(indice, nullptr, false);
    canal->setProperty("trackGrupo", tipo == Tipo::Grupo);
    canal->definirModoMidi(tipo == Tipo::Midi);
    // A video and a score go through the same mode call with the same arguments; this property is
    // the only thing that separates them, and it is set before that call.
    canal->setProperty("trackVideo", tipo == Tipo::Video);
    // The second argument is true only for CUE. A CUE column keeps a route selector, pan and solo,
    // while score and video columns lose them.
    canal->definirModoSemAudio(tipo == Tipo::Video || tipo == Tipo::Partitura || tipo == Tipo::Cue,
                               tipo == Tipo::Cue);
    return canal;
}

// Finds the selector by object name; the result is null if the column has no combo with that name.
QComboBox* seletor(const ColunaMixerTrack& canal)
{
    return canal.findChild<QComboBox*>(QStringLiteral("comboSaida"));
}

QStringList textos(const QComboBox* combo)
{
    QStringList lista;
    for (int i = 0; i < combo->count(); ++i)
        lista.append(combo->itemText(i));
    return lista;
}

// Entries are switched off one by one through the standard item model, independently of the
// combo's own enabled state. A current entry is required, since item() returns null for index -1.
bool itemAtualHabilitado(const QComboBox* combo)
{
    const auto* modelo = qobject_cast<const QStandardItemModel*>(combo->model());
    return modelo && modelo->item(combo->currentIndex())->isEnabled();
}

// Escolha do usuário no seletor.
void escolher(const ColunaMixerTrack& canal, const QString& rota)
{
    // Selects by stored route, not by text. A failing QVERIFY here ends only this helper, and
    // choosing the entry that is already current changes nothing and so triggers no signal.
    QComboBox* combo = seletor(canal);
    const int indice = combo->findData(rota);
    QVERIFY(indice >= 0);
    combo->setCurrentIndex(indice);
}

QSet<QString> chaves(const QJsonObject& objeto)
{
    // The list needs a name so that both iterators come from the same object; two separate calls
    // to keys() would give iterators into different lists.
    const QStringList lista = objeto.keys();
    return QSet<QString>(lista.cbegin(), lista.cend());
}

// Primeiro controle visível que sai do widget que o contém (e seria recortado
// por ele) ou não ganhou o tamanho fixo que pediu; vazio quando nada está cortado.
QString controleCortado(const QWidget& canal)
{
    // The search is recursive, so nested containers are checked as well as direct children, each
    // one against its own parent.
    for (const QWidget* w : canal.findChildren<QWidget*>()) {
        // Hidden widgets may hold stale geometry, and windows such as a combo's popup are
        // positioned relative to the screen, so neither can be compared with a parent's rectangle.
        if (!w->isVisible() || w->isWindow())
            continue;
        // geometry() is expressed in the parent's coordinates, which is why the parent's rect(),
        // starting at 0,0, is the right frame for it.
        const bool dentro = w->parentWidget()->rect().contains(w->geometry());
        // Equal minimum and maximum mean a fixed size. A control fixed at 44 px but laid out at 40
        // is reported; one allowed 0 to 60 passes at any width.
        const bool larguraFixaRespeitada = w->minimumWidth() != w->maximumWidth() || w->width() == w->minimumWidth();
        const bool alturaFixaRespeitada = w->minimumHeight() != w->maximumHeight() || w->height() == w->minimumHeight();
        // Names the class, the object and the column width, so that a failing row tells which
        // control to look at.
        if (!dentro || !larguraFixaRespeitada || !alturaFixaRespeitada)
            return QStringLiteral("%1 \"%2\" em %3 px de largura")
                .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                .arg(canal.width());
    }
    return QString();
}

// Looks a control up by type and object name and gives null when either does not match. With T as
// QWidget the name alone decides, which suits checks that a control does not exist.
template <typename T>
T* filho(const ColunaMixerTrack& canal, const char* nome)
{
    return canal.findChild<T*>(QString::fromLatin1(nome));
}

} // namespace

// Lets Tipo travel through addColumn and QFETCH, which store values as QVariant. The macro
// specialises a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Tipo)

class TstColunaMixer : public QObject {
    Q_OBJECT

    AmbienteMixer ambiente;

private slots:
    // Qt Test runs initTestCase once before everything, init before each function and each data
    // row, and cleanupTestCase at the end. The environment relies on that order.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void seletorInicial_data();
    void seletorInicial();
    void rotaIndisponivelMantidaNasRecargas();
    void rotaNoneViraMaster();
    void rotaDeGrupo_data();
    void rotaDeGrupo();
    void grupoTrocadoSegueONovo();
    void seletorSemAudio_data();
    void seletorSemAudio();
    void seletorMidi();

    void larguraDoLayout_data();
    void larguraDoLayout();
    void canalDeSaida();

    void acoesMidi_data();
    void acoesMidi();
    void idRestauradoRenomeiaAcoes();
    void sinaisDoCanal();

    void restaurarVolume_data();
    void restaurarVolume();
    void gravarVolume_data();
    void gravarVolume();
    void idaEVolta();
    void chavesPorModo_data();
    void chavesPorModo();
    void restaurarRota_data();
    void restaurarRota();
    void midiRestauradoIndisponivel();
    void semAudioNaoLePanNemSolo();
};

void TstColunaMixer::initTestCase()
{
    // Has to run before the first channel exists, because channels use the process-wide audio and
    // MIDI instances that are set up here.
    QVERIFY(ambiente.preparar());
}

void TstColunaMixer::init()
{
    // Both instances outlive a test, so outputs saved by one case would appear in the next one's
    // selector. Cases that need outputs configure them after this point.
    AmbienteMixer::configurarSaidas({}, {});
    ambiente.limparMidi();
}

void TstColunaMixer::cleanupTestCase()
{
    // Takes the in-memory back end away from the platform layer while the environment that owns it
    // still exists.
    ambiente.encerrar();
}

void TstColunaMixer::seletorInicial_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QList<int>>("mono");
    QTest::addColumn<QList<int>>("stereo");
    QTest::addColumn<QStringList>("itens");
    QTest::addColumn<QString>("rota");
    QTest::addColumn<bool>("habilitado");

    const QList<int> nenhum;
    QTest::newRow("track sem saídas") << Tipo::Audio << nenhum << nenhum << QStringList{"Master"} << "master" << true;
    // An output channel has no "Master" entry to fall back on. With nothing configured it shows a
    // disabled hint and reports the route "none".
    QTest::newRow("master sem saídas") << Tipo::Master << nenhum << nenhum
                                       << QStringList{"Configure as saídas ASIO"} << "none" << false;
    QTest::newRow("metrônomo sem saídas") << Tipo::Metronomo << nenhum << nenhum
                                          << QStringList{"Configure as saídas ASIO"} << "none" << false;
    // Mono antes de estéreo, cada lista em ordem crescente.
    QTest::newRow("track com saídas") << Tipo::Audio << QList<int>{4} << QList<int>{2, 0}
                                      << QStringList{"Master", "5", "1/2", "3/4"} << "master" << true;
    // Stored numbers start at 0 and the labels at 1: mono 4 reads "5", stereo 2 reads "3/4" and
    // stereo 0 reads "1/2". The first entry is mono 4, so the channel starts on "mono:4".
    QTest::newRow("master com saídas") << Tipo::Master << QList<int>{4} << QList<int>{2, 0}
                                       << QStringList{"5", "1/2", "3/4"} << "mono:4" << true;
    // A CUE column is built through the no-audio mode and still offers real outputs, unlike score
    // and video.
    QTest::newRow("CUE com saídas") << Tipo::Cue << nenhum << QList<int>{0}
                                    << QStringList{"Master", "1/2"} << "master" << true;
}

void TstColunaMixer::seletorInicial()
{
    QFETCH(Tipo, tipo);
    QFETCH(QList<int>, mono);
    QFETCH(QList<int>, stereo);
    QFETCH(QStringList, itens);
    QFETCH(QString, rota);
    QFETCH(bool, habilitado);

    // The outputs are saved before the channel is built, so this checks what the constructor reads
    // and not the reaction to a later change.
    AmbienteMixer::configurarSaidas(mono, stereo);
    const auto canal = criarCanal(tipo);
    const QComboBox* combo = seletor(*canal);
    QCOMPARE(textos(combo), itens);
    QCOMPARE(canal->rota(), rota);
    QCOMPARE(itemAtualHabilitado(combo), habilitado);
    // Even when the only entry is a disabled hint, the combo itself stays enabled.
    QVERIFY(combo->isEnabled());
    QCOMPARE(combo->toolTip(), combo->currentText());
}

void TstColunaMixer::rotaIndisponivelMantidaNasRecargas()
{
    // The numbers are first channels of pairs: 0 gives "1/2" and 4 gives "5/6".
    AmbienteMixer::configurarSaidas({}, {0, 4});
    const auto canal = criarCanal(Tipo::Audio);
    escolher(*canal, QStringLiteral("stereo:4"));
    // The spy is attached after the choice, so it counts only what the reloads announce.
    QSignalSpy rotas(canal.get(), &ColunaMixerTrack::rotaAlterada);

    // O par 5/6 desligado nas configurações de áudio: a rota fica, indisponível.
    AmbienteMixer::configurarSaidas({}, {0});
    const QComboBox* combo = seletor(*canal);
    QCOMPARE(combo->currentText(), QStringLiteral("Saída indisponível (5/6)"));
    QCOMPARE(canal->rota(), QStringLiteral("stereo:4"));
    QVERIFY(!itemAtualHabilitado(combo));
    // The reload announces the route once although its value is unchanged, so listeners hear that
    // its availability may differ.
    QCOMPARE(rotas.size(), 1);
    QCOMPARE(rotas.at(0).at(0).toString(), QStringLiteral("stereo:4"));

    // Outra recarga não perde nada.
    AmbienteMixer::configurarSaidas({1}, {0});
    // Mono 1 appears as "2" ahead of the pairs, and the unavailable route is kept as a single
    // extra entry at the end.
    QCOMPARE(textos(combo), (QStringList{"Master", "2", "1/2", "Saída indisponível (5/6)"}));
    QCOMPARE(canal->rota(), QStringLiteral("stereo:4"));

    // O par de volta: a entrada normal, sem a indisponível.
    AmbienteMixer::configurarSaidas({}, {0, 4});
    // The match is made by route, so the real entry replaces the placeholder and the channel needs
    // no new choice from the user.
    QCOMPARE(textos(combo), (QStringList{"Master", "1/2", "5/6"}));
    QCOMPARE(combo->currentText(), QStringLiteral("5/6"));
    QVERIFY(itemAtualHabilitado(combo));
}

void TstColunaMixer::rotaNoneViraMaster()
{
    AmbienteMixer::configurarSaidas({}, {0});
    const auto track = criarCanal(Tipo::Audio);
    // "none" is a route that only output channels use; a track that reads it from a saved state
    // goes to the master.
    track->restaurarEstado({{"rotaAsio", "none"}});
    QCOMPARE(track->rota(), QStringLiteral("master"));
    QCOMPARE(textos(seletor(*track)), (QStringList{"Master", "1/2"}));

    // Um canal de saída em "none" toma a primeira saída configurada.
    const auto master = criarCanal(Tipo::Master);
    master->restaurarEstado({{"rotaAsio", "none"}});
    QCOMPARE(master->rota(), QStringLiteral("stereo:0"));
    // The list holds the configured pair alone: the master offers no route to itself.
    QCOMPARE(textos(seletor(*master)), QStringList{"1/2"});
}

void TstColunaMixer::rotaDeGrupo_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("depois");
    QTest::newRow("membro no grupo volta ao master") << Tipo::Audio << "grupo:g1" << "master";
    // A direct output does not depend on the group, so leaving the group must not move the
    // channel.
    QTest::newRow("membro numa saída fica nela") << Tipo::Audio << "stereo:0" << "stereo:0";
    QTest::newRow("membro no master fica") << Tipo::Audio << "master" << "master";
    QTest::newRow("CUE no grupo volta ao master") << Tipo::Cue << "grupo:g1" << "master";
}

void TstColunaMixer::rotaDeGrupo()
{
    QFETCH(Tipo, tipo);
    QFETCH(QString, antes);
    QFETCH(QString, depois);

    AmbienteMixer::configurarSaidas({}, {0});
    const auto canal = criarCanal(tipo);
    canal->definirRotaGrupo(QStringLiteral("g1"), QStringLiteral("Banda"));
    // The group's entry sits between "Master" and the physical outputs and shows the group's name,
    // while its stored route is built from the id: "grupo:g1".
    QCOMPARE(textos(seletor(*canal)), (QStringList{"Master", "Banda", "1/2"}));
    escolher(*canal, antes);

    // Attached after the user's choice, so what it records comes from leaving the group.
    QSignalSpy rotas(canal.get(), &ColunaMixerTrack::rotaAlterada);
    // An empty id means that the channel no longer belongs to a group.
    canal->definirRotaGrupo(QString(), QString());
    QCOMPARE(canal->rota(), depois);
    // A signal is expected even in the rows where the route stays the same, since the selector has
    // been rebuilt.
    QVERIFY(!rotas.isEmpty());
    // Only the last value is compared, which leaves room for intermediate announcements as long as
    // the final one matches the route.
    QCOMPARE(rotas.last().at(0).toString(), depois);
    // Nada do grupo antigo sobra no seletor.
    QCOMPARE(textos(seletor(*canal)), (QStringList{"Master", "1/2"}));
}

void TstColunaMixer::grupoTrocadoSegueONovo()
{
    const auto membro = criarCanal(Tipo::Audio);
    membro->definirRotaGrupo(QStringLiteral("g1"), QStringLiteral("Banda"));
    escolher(*membro, QStringLiteral("grupo:g1"));
    // The group changes directly from g1 to g2 with no empty id in between. The channel was routed
    // to g1, so its route follows to g2 instead of dropping to the master.
    membro->definirRotaGrupo(QStringLiteral("g2"), QStringLiteral("Cordas"));
    QCOMPARE(membro->rota(), QStringLiteral("grupo:g2"));
    QCOMPARE(textos(seletor(*membro)), (QStringList{"Master", "Cordas"}));
    QCOMPARE(seletor(*membro)->currentText(), QStringLiteral("Cordas"));

    // Um grupo dentro de outro ganha a entrada, mas não é levado para ela.
    const auto grupo = criarCanal(Tipo::Grupo);
    grupo->definirRotaGrupo(QStringLiteral("g1"), QStringLiteral("Banda"));
    QCOMPARE(grupo->rota(), QStringLiteral("master"));
    QCOMPARE(textos(seletor(*grupo)), (QStringList{"Master", "Banda"}));
}

void TstColunaMixer::seletorSemAudio_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QString>("texto");
    QTest::newRow("partitura") << Tipo::Partitura << "Partitura (PDF)";
    QTest::newRow("vídeo") << Tipo::Video << "Video";
}

void TstColunaMixer::seletorSemAudio()
{
    QFETCH(Tipo, tipo);
    QFETCH(QString, texto);
    const auto canal = criarCanal(tipo);
    QSignalSpy rotas(canal.get(), &ColunaMixerTrack::rotaAlterada);
    // Both changes come after the channel exists. Each would rebuild an audio selector, and here
    // neither may add an entry or announce a route.
    AmbienteMixer::configurarSaidas({}, {0, 2});
    canal->definirRotaGrupo(QStringLiteral("g1"), QStringLiteral("Banda"));
    const QComboBox* combo = seletor(*canal);
    QCOMPARE(textos(combo), QStringList{texto});
    // Video reports the same route, "pdf", as a score; the value marks a column without audio
    // output and does not tell the two apart.
    QCOMPARE(canal->rota(), QStringLiteral("pdf"));
    QVERIFY(!combo->isEnabled());
    QCOMPARE(rotas.size(), 0);
}

void TstColunaMixer::seletorMidi()
{
    SaidasMidi* saidas = SaidasMidi::instancia();
    // The pointer is kept because a later step unplugs this very device. "Sintetizador" is
    // connected but never enabled, so it must not appear in the selector.
    const auto teclado = ambiente.ligarMidi(QStringLiteral("Teclado"));
    ambiente.ligarMidi(QStringLiteral("Sintetizador"));
    // The id is computed from the name and its occurrence, so it stays valid while the device is
    // unplugged and matches again when a device with that name returns.
    const QString idTeclado = AmbienteMixer::idMidi(QStringLiteral("Teclado"));
    saidas->definirSaidaHabilitada(idTeclado, true);

    const auto canal = criarCanal(Tipo::Midi);
    const QComboBox* combo = seletor(*canal);
    QCOMPARE(textos(combo), (QStringList{"Sem saída MIDI", "Teclado"}));
    QCOMPARE(canal->rota(), QStringLiteral("midi:none"));

    QSignalSpy rotas(canal.get(), &ColunaMixerTrack::rotaAlterada);
    escolher(*canal, idTeclado);
    QCOMPARE(rotas.size(), 1);
    QCOMPARE(rotas.at(0).at(0).toString(), idTeclado);

    // One change to the MIDI list and what the selector must show after it. The name serves as the
    // failure message.
    struct Passo {
        const char* nome;
        std::function<void()> acao;
        QString atual;
        bool habilitado;
    };
    // The order matters: each step starts from the state left by the one before, such as
    // unplugging a device that has just been enabled again.
    const QList<Passo> passos = {
        {"desabilitada nas configurações MIDI", [&] { saidas->definirSaidaHabilitada(idTeclado, false); },
         QStringLiteral("Desabilitada: Teclado"), false},
        {"habilitada de novo", [&] { saidas->definirSaidaHabilitada(idTeclado, true); }, QStringLiteral("Teclado"),
         true},
        {"desligada do computador", [&] { ambiente.desligarMidi(teclado); }, QStringLiteral("Indisponível: Teclado"),
         false},
        {"outra mudança da lista", [&] { ambiente.ligarMidi(QStringLiteral("Outro")); },
         QStringLiteral("Indisponível: Teclado"), false},
        {"ligada de novo", [&] { ambiente.ligarMidi(QStringLiteral("Teclado")); }, QStringLiteral("Teclado"), true},
    };
    for (const Passo& passo : passos) {
        passo.acao();
        // The steps run in a loop and not as data rows, so the message is what identifies a
        // failing step.
        QVERIFY2(combo->currentText() == passo.atual, passo.nome);
        // The route keeps the chosen id in every step; only the label and the enabled flag show
        // whether it can be used.
        QVERIFY2(canal->rota() == idTeclado, passo.nome);
        QVERIFY2(itemAtualHabilitado(combo) == passo.habilitado, passo.nome);
    }
    // As recargas da lista MIDI não anunciam rota: só a escolha do usuário.
    QCOMPARE(rotas.size(), 1);
    // Uma mudança das saídas de áudio também não mexe na saída MIDI.
    AmbienteMixer::configurarSaidas({}, {0});
    // The audio reload that makes an audio track announce its route must leave a MIDI column's
    // route and signal count as they were.
    QCOMPARE(canal->rota(), idTeclado);
    QCOMPARE(rotas.size(), 1);
}

// The widths sit on both sides of the points where the layout switches: 71 and 72 for the fader,
// 81 and 82 for the wide form with clip controls.
void TstColunaMixer::larguraDoLayout_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<int>("largura");
    QTest::addColumn<bool>("fader");      // fader, pan e texto do valor
    QTest::addColumn<bool>("medidores");
    QTest::addColumn<bool>("solo");
    QTest::addColumn<bool>("indicador");
    QTest::addColumn<int>("larguraGrupo"); // 0: grupo do fader oculto
    QTest::addColumn<int>("larguraBotoes");
    // Read from the fader's maximum width, so it has a value even in rows where the fader is
    // hidden.
    QTest::addColumn<int>("larguraFader");
    QTest::addColumn<bool>("largo");      // controles por clipe podem aparecer

    QTest::newRow("áudio 60") << Tipo::Audio << 60 << false << true << true << false << 10 << 22 << 28 << false;
    QTest::newRow("áudio 71") << Tipo::Audio << 71 << false << true << true << false << 10 << 22 << 28 << false;
    // Fader group and button column share the width less 10 px: 40 + 22 = 62 at 72, and 49 + 22 =
    // 71 at 81.
    QTest::newRow("áudio 72") << Tipo::Audio << 72 << true << true << true << false << 40 << 22 << 28 << false;
    QTest::newRow("áudio 81") << Tipo::Audio << 81 << true << true << true << false << 49 << 22 << 36 << false;
    // One pixel more gives the buttons 32 px instead of 22 and takes the group back from 49 to 40,
    // so 40 + 32 = 72. The fader shrinks from 36 to 28 with it.
    QTest::newRow("áudio 82") << Tipo::Audio << 82 << true << true << true << false << 40 << 32 << 28 << true;
    QTest::newRow("áudio 100") << Tipo::Audio << 100 << true << true << true << false << 52 << 38 << 36 << true;
    // The group stays at the 52 px it had at width 100, while the buttons grow from 38 to 48.
    QTest::newRow("áudio 120") << Tipo::Audio << 120 << true << true << true << false << 52 << 48 << 36 << true;
    QTest::newRow("grupo 70") << Tipo::Grupo << 70 << false << true << true << false << 10 << 22 << 28 << false;
    QTest::newRow("grupo 100") << Tipo::Grupo << 100 << true << true << true << false << 52 << 38 << 36 << true;
    QTest::newRow("CUE 71") << Tipo::Cue << 71 << false << true << true << false << 10 << 22 << 28 << false;
    // A CUE column has no room reserved for clip controls, so at 100 its buttons keep 22 px where
    // an audio track gives them 38.
    QTest::newRow("CUE 100") << Tipo::Cue << 100 << true << true << true << false << 52 << 22 << 36 << false;
    // A MIDI column uses the fader group for the note indicator, so the group stays visible and is
    // 28 px wide even though fader, pan and meters are hidden.
    QTest::newRow("MIDI 60") << Tipo::Midi << 60 << false << false << false << true << 28 << 22 << 28 << false;
    QTest::newRow("MIDI 100") << Tipo::Midi << 100 << false << false << false << true << 60 << 22 << 36 << false;
    // With the fader group hidden, the button column takes over the space: 52 of the 60 px.
    QTest::newRow("partitura 60") << Tipo::Partitura << 60 << false << false << false << false << 0 << 52 << 28
                                  << false;
    QTest::newRow("vídeo 72") << Tipo::Video << 72 << false << false << false << false << 0 << 60 << 28 << false;
}

void TstColunaMixer::larguraDoLayout()
{
    QFETCH(Tipo, tipo);
    QFETCH(int, largura);
    QFETCH(bool, fader);
    QFETCH(bool, medidores);
    QFETCH(bool, solo);
    QFETCH(bool, indicador);
    QFETCH(int, larguraGrupo);
    QFETCH(int, larguraBotoes);
    QFETCH(int, larguraFader);
    QFETCH(bool, largo);

    AmbienteMixer::configurarSaidas({}, {0});
    const auto canal = criarCanal(tipo);
    canal->resize(largura, 188);
    canal->show();
    QVERIFY(QTest::qWaitForWindowExposed(canal.get()));
    // Carries out any pending layout request at once, so the widths read below are final and not
    // those of an earlier pass.
    canal->layout()->activate();

    // Fader, pan and value text share one column in the table because they appear and disappear
    // together.
    QCOMPARE(filho<FaderVolumeSlider>(*canal, "faderVolume")->isVisible(), fader);
    QCOMPARE(filho<SliderPan>(*canal, "panTrack")->isVisible(), fader);
    QCOMPARE(filho<QLabel>(*canal, "textoVolumeFader")->isVisible(), fader);
    QCOMPARE(filho<VUMeterWidget>(*canal, "vuEsquerdo")->isVisible(), medidores);
    QCOMPARE(filho<VUMeterWidget>(*canal, "vuDireito")->isVisible(), medidores);
    QVERIFY(filho<QToolButton>(*canal, "btnMute")->isVisible());
    QCOMPARE(filho<QToolButton>(*canal, "btnSolo")->isVisible(), solo);
    QCOMPARE(filho<IndicadorNotasMidi>(*canal, "indicadorNotasMidi")->isVisible(), indicador);
    QVERIFY(seletor(*canal)->isVisible());
    const QWidget* grupo = filho<QWidget>(*canal, "grupoFaderTrack");
    // A hidden widget still returns some width, so a hidden group is turned into 0 to match the
    // table.
    QCOMPARE(grupo->isVisible() ? grupo->width() : 0, larguraGrupo);
    QCOMPARE(filho<QWidget>(*canal, "colunaBotoesMixer")->width(), larguraBotoes);
    QCOMPARE(filho<FaderVolumeSlider>(*canal, "faderVolume")->maximumWidth(), larguraFader);
    const QWidget* clipe = filho<QWidget>(*canal, "controlesVolumeAudio");
    // The clip controls are hidden here in every row, so the wide form shows only in whether their
    // space stays reserved.
    QCOMPARE(clipe->sizePolicy().retainSizeWhenHidden(), largo);
    // Sem clipe selecionado os controles por clipe não aparecem em largura nenhuma.
    QVERIFY(!clipe->isVisible());

    const QString cortado = controleCortado(*canal);
    QVERIFY2(cortado.isEmpty(), qPrintable(cortado));
}

void TstColunaMixer::canalDeSaida()
{
    AmbienteMixer::configurarSaidas({}, {0});
    const auto master = criarCanal(Tipo::Master);
    // findChildren returns children in order, so the first label found is the column's title.
    QCOMPARE(master->findChildren<QLabel*>().first()->text(), QStringLiteral("MASTER"));
    const auto metronomo = criarCanal(Tipo::Metronomo);
    QCOMPARE(metronomo->findChildren<QLabel*>().first()->text(), QStringLiteral("METRÔNOMO"));
    // Output channels have fixed ids, where a track gets a UUID. MIDI assignments made to them
    // therefore do not depend on a saved id.
    QCOMPARE(metronomo->id(), QStringLiteral("metronomo"));
    QCOMPARE(master->id(), QStringLiteral("master"));

    QVERIFY(filho<QWidget>(*master, "grupoFaderSaida"));
    // These track-only widgets must not exist at all in an output channel, so the lookup has to
    // return null.
    QVERIFY(!filho<QWidget>(*master, "colunaBotoesMixer"));
    QVERIFY(!filho<QWidget>(*master, "controlesVolumeAudio"));
    QVERIFY(!filho<QWidget>(*master, "indicadorNotasMidi"));
    QCOMPARE(master->minimumHeight(), 0);

    // A largura do rodapé não muda o canal de saída: ele não se ajusta.
    for (int largura : {70, 100, 180}) {
        // The same instance is resized through all three widths, so a size left over from one
        // width would show at the next.
        master->resize(largura, 204);
        master->show();
        QVERIFY(QTest::qWaitForWindowExposed(master.get()));
        master->layout()->activate();
        // A track's fader narrows and widens with its column; here it must stay 44 px at every
        // width.
        QCOMPARE(filho<FaderVolumeSlider>(*master, "faderVolume")->width(), 44);
        QCOMPARE(filho<SliderPan>(*master, "panTrack")->size(), QSize(44, 17));
        QVERIFY(filho<QLabel>(*master, "textoVolumeFader")->isVisible());
        // Mute and solo are created for output channels as well but stay hidden, unlike the
        // widgets that are absent altogether.
        QVERIFY(!filho<QToolButton>(*master, "btnMute")->isVisible());
        QVERIFY(!filho<QToolButton>(*master, "btnSolo")->isVisible());
        const QString cortado = controleCortado(*master);
        QVERIFY2(cortado.isEmpty(), qPrintable(cortado));
    }

    // O que a reprodução lê e ouve de um canal de saída.
    QSignalSpy volumes(master.get(), &ColunaMixerTrack::volumeAlterado);
    QSignalSpy pans(master.get(), &ColunaMixerTrack::panAlterado);
    // Volume is held in tenths of a decibel, so -35 is -3.5 dB.
    filho<FaderVolumeSlider>(*master, "faderVolume")->setValue(-35);
    filho<SliderPan>(*master, "panTrack")->setValue(-20);
    QCOMPARE(master->volume(), -35);
    QCOMPARE(master->pan(), -20);
    QCOMPARE(volumes.takeFirst().at(0).toInt(), -35);
    QCOMPARE(pans.takeFirst().at(0).toInt(), -20);
    // Levels are limited to 0 to 100: 150 becomes 100 and -5 becomes 0. The left meter shows 100
    // straight after the call, with no wait for an animation.
    master->definirNiveis(150, -5);
    QCOMPARE(filho<VUMeterWidget>(*master, "vuEsquerdo")->nivelExibido(), 100.0);
    QCOMPARE(filho<VUMeterWidget>(*master, "vuDireito")->nivelAlvo(), 0.0);
}

void TstColunaMixer::acoesMidi_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QString>("canal");      // nome do canal em "midiNome"
    QTest::addColumn<QStringList>("chaves"); // controles com ação, na ordem fader, pan, mute, solo
    QTest::newRow("áudio") << Tipo::Audio << "Track 3" << QStringList{"volume", "pan", "mute", "solo"};
    // O construtor nomeia os quatro antes do modo; o modo MIDI não tira nomes.
    QTest::newRow("MIDI") << Tipo::Midi << "Track 3" << QStringList{"volume", "pan", "mute", "solo"};
    // Mute and solo carry no MIDI action in output channels, so the key list stops after two.
    QTest::newRow("master") << Tipo::Master << "Master" << QStringList{"volume", "pan"};
    QTest::newRow("metrônomo") << Tipo::Metronomo << "Metrônomo" << QStringList{"volume", "pan"};
}

void TstColunaMixer::acoesMidi()
{
    QFETCH(Tipo, tipo);
    QFETCH(QString, canal);
    QFETCH(QStringList, chaves);
    const auto coluna = criarCanal(tipo);
    QCOMPARE(coluna->property("midiNomeCanal").toString(), canal);
    if (tipo != Tipo::Master && tipo != Tipo::Metronomo) {
        // 36 characters is a UUID written without braces: 32 hexadecimal digits and 4 hyphens. The
        // next check makes sure that it also parses.
        QCOMPARE(coluna->id().size(), 36);
        QVERIFY(!QUuid::fromString(coluna->id()).isNull());
    }

    // The order has to match the key lists in the data, because the two are paired by index.
    const QList<std::pair<const char*, QString>> controles = {
        {"faderVolume", "Volume"}, {"panTrack", "Pan"}, {"btnMute", "Mute"}, {"btnSolo", "Solo"}};
    for (int i = 0; i < controles.size(); ++i) {
        const QWidget* controle = filho<QWidget>(*coluna, controles[i].first);
        // Controls beyond the list exist but must never have had the property set; an unset
        // property gives an invalid QVariant, which differs from an empty text.
        if (i >= chaves.size()) {
            QVERIFY(!controle->property("midiAcao").isValid());
            continue;
        }
        // The action is built from the channel's id and not from its name or index, so a learned
        // assignment follows the channel when its position changes.
        QCOMPARE(controle->property("midiAcao").toString(), QStringLiteral("mixer/%1/%2").arg(coluna->id(), chaves[i]));
        QCOMPARE(controle->property("midiParametro").toString(), controles[i].second);
        QCOMPARE(controle->property("midiNome").toString(), canal + QStringLiteral(" — ") + controles[i].second);
    }
}

void TstColunaMixer::idRestauradoRenomeiaAcoes()
{
    const QString salvo = QStringLiteral("0f8e2a6c-5b1d-4c3e-9a7f-2d4b6c8e0a1b");
    const auto track = criarCanal(Tipo::Audio);
    // The constructor has already named the actions with a generated id, so restoring the saved
    // one must rename them too, or saved MIDI assignments would no longer find their controls.
    track->restaurarEstado({{"midiId", salvo}});
    QCOMPARE(track->id(), salvo);
    QCOMPARE(filho<QWidget>(*track, "btnSolo")->property("midiAcao").toString(),
             QStringLiteral("mixer/%1/solo").arg(salvo));
    QCOMPARE(track->gravarEstado().value("midiId").toString(), salvo);

    // O master é sempre "master".
    const auto master = criarCanal(Tipo::Master);
    // The saved id is ignored here, so that actions and saved state keep the fixed "master".
    master->restaurarEstado({{"midiId", salvo}});
    QCOMPARE(master->id(), QStringLiteral("master"));
    QCOMPARE(filho<QWidget>(*master, "faderVolume")->property("midiAcao").toString(),
             QStringLiteral("mixer/master/volume"));
    QCOMPARE(master->gravarEstado().value("midiId").toString(), QStringLiteral("master"));
}

void TstColunaMixer::sinaisDoCanal()
{
    // Brazilian Portuguese writes decimals with a comma, so the texts "0.0" and "-6.0" below show
    // that the channel does not follow the locale. The default is process-wide and is put back at
    // the end.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const auto canal = criarCanal(Tipo::Audio);
    QSignalSpy volumes(canal.get(), &ColunaMixerTrack::volumeAlterado);
    QSignalSpy pans(canal.get(), &ColunaMixerTrack::panAlterado);
    QSignalSpy mutes(canal.get(), &ColunaMixerTrack::muteAlterado);
    QSignalSpy solos(canal.get(), &ColunaMixerTrack::soloAlterado);
    QSignalSpy limparMutes(canal.get(), &ColunaMixerTrack::limparMutesSolicitado);
    QSignalSpy limparSolos(canal.get(), &ColunaMixerTrack::limparSolosSolicitado);
    QSignalSpy volumesClipe(canal.get(), &ColunaMixerTrack::volumeAudioAlterado);
    QSignalSpy atrasos(canal.get(), &ColunaMixerTrack::atrasoAudioAlterado);
    QSignalSpy mutesStandby(canal.get(), &ColunaMixerTrack::muteStandbyAlterado);
    QSignalSpy mutesVideo(canal.get(), &ColunaMixerTrack::muteVideoTrackAlterado);

    auto* fader = filho<FaderVolumeSlider>(*canal, "faderVolume");
    QCOMPARE(filho<QLabel>(*canal, "textoVolumeFader")->text(), QStringLiteral("0.0"));
    fader->setValue(-60);
    // takeFirst() also empties the spy, so a later check for no signals starts from zero.
    QCOMPARE(volumes.takeFirst().at(0).toInt(), -60);
    QCOMPARE(filho<QLabel>(*canal, "textoVolumeFader")->text(), QStringLiteral("-6.0"));
    QCOMPARE(fader->toolTip(), QStringLiteral("-6.0"));

    auto* pan = filho<SliderPan>(*canal, "panTrack");
    QCOMPARE(pan->toolTip(), QStringLiteral("Pan: Centro"));
    pan->setValue(25);
    QCOMPARE(pans.takeFirst().at(0).toInt(), 25);
    QCOMPARE(pan->toolTip(), QStringLiteral("PAN: 25% direita"));

    // Real mouse clicks need visible buttons of a usable size, so the column is shown at a width
    // where both are laid out.
    canal->resize(100, 188);
    canal->show();
    QVERIFY(QTest::qWaitForWindowExposed(canal.get()));
    auto* mute = filho<QToolButton>(*canal, "btnMute");
    auto* solo = filho<QToolButton>(*canal, "btnSolo");
    QTest::mouseClick(mute, Qt::LeftButton);
    QTest::mouseClick(solo, Qt::LeftButton);
    QCOMPARE(mutes.takeFirst().at(0).toBool(), true);
    QCOMPARE(solos.takeFirst().at(0).toBool(), true);
    // With Ctrl held, the click asks for all mutes or solos to be cleared and does not toggle this
    // button: both stay checked and neither normal signal is sent.
    QTest::mouseClick(mute, Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseClick(solo, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(limparMutes.size(), 1);
    QCOMPARE(limparSolos.size(), 1);
    QVERIFY(mute->isChecked() && solo->isChecked());
    QVERIFY(mutes.isEmpty() && solos.isEmpty());

    // This is the clip's fader, separate from the channel's. setValue() works although the clip
    // controls are hidden when no clip is selected.
    filho<FaderVolumeSlider>(*canal, "faderAudio")->setValue(-30);
    QCOMPARE(volumesClipe.takeFirst().at(0).toInt(), -30);

    // Cada passo aceitável da digitação é um atraso; "-" sozinho ainda não.
    auto* atraso = canal->findChild<QLineEdit*>();
    // Selecting everything makes the typed text replace the current content instead of being added
    // to it.
    atraso->selectAll();
    QTest::keyClicks(atraso, QStringLiteral("-25"));
    // Three keys give "-", "-2" and "-25"; only the last two are numbers, hence two signals.
    QCOMPARE(atrasos.size(), 2);
    QCOMPARE(atrasos.at(0).at(0).toInt(), -2);
    QCOMPARE(atrasos.at(1).at(0).toInt(), -25);
    atraso->setText(QString());
    QTest::keyClicks(atraso, QStringLiteral("x"));
    // Neither emptying the field nor typing a letter counts as a delay, so no signal with a
    // made-up 0 is sent.
    QCOMPARE(atrasos.size(), 2);

    // toggle() changes the state without a mouse event, so the buttons need not be visible.
    filho<QToolButton>(*canal, "btnMuteStandby")->toggle();
    filho<QToolButton>(*canal, "btnMuteVideoTrack")->toggle();
    QCOMPARE(mutesStandby.takeFirst().at(0).toBool(), true);
    QCOMPARE(mutesVideo.takeFirst().at(0).toBool(), true);
    QLocale::setDefault(QLocale::c());
}

void TstColunaMixer::restaurarVolume_data()
{
    QTest::addColumn<QJsonObject>("estado");
    QTest::addColumn<int>("volume");
    QTest::newRow("vazio") << QJsonObject{} << 0;
    // Half the amplitude is 20 × log10(0.5), about -6.02 dB, stored as -60 tenths.
    QTest::newRow("50 %") << QJsonObject{{"volume", 50}} << -60;
    // -601 lies one step below the -60 dB end of the scale and means off, since 0 % has no finite
    // value in decibels.
    QTest::newRow("0 %") << QJsonObject{{"volume", 0}} << -601;
    QTest::newRow("negativo") << QJsonObject{{"volume", -5}} << -601;
    // One hundredth of the amplitude is exactly -40 dB, so -400.
    QTest::newRow("1 %") << QJsonObject{{"volume", 1}} << -400;
    // 300 % would be about +9.5 dB; a level read from the percentage is held at 0 dB, although the
    // fader itself goes up to +6.
    QTest::newRow("300 % não passa de 0 dB") << QJsonObject{{"volume", 300}} << 0;
    // A number that is not whole does not count as a percentage and is replaced by the default of
    // 100, which is 0 dB.
    QTest::newRow("percentual fracionário vale 100") << QJsonObject{{"volume", 50.5}} << 0;
    QTest::newRow("percentual em texto vale 100") << QJsonObject{{"volume", "50"}} << 0;
    // -6.25 dB is -62.5 tenths, and the half is rounded away from zero to -63.
    QTest::newRow("-6.25 dB, metade para longe do zero") << QJsonObject{{"volumeDb", -6.25}} << -63;
    // 12 dB would be 120 tenths and is cut to the fader's upper end, 60.
    QTest::newRow("12 dB limitado") << QJsonObject{{"volumeDb", 12}} << 60;
    QTest::newRow("-60.1 dB desligado") << QJsonObject{{"volumeDb", -60.1}} << -601;
    QTest::newRow("-80 dB desligado") << QJsonObject{{"volumeDb", -80}} << -601;
    QTest::newRow("dB que não é número") << QJsonObject{{"volumeDb", "alto"}} << 0;
    // If the percentage were used, the result would be 0; getting -30 shows that the decibel value
    // is preferred when both are present.
    QTest::newRow("dB vence o percentual") << QJsonObject{{"volumeDb", -3}, {"volume", 200}} << -30;
}

void TstColunaMixer::restaurarVolume()
{
    QFETCH(QJsonObject, estado);
    QFETCH(int, volume);
    const auto canal = criarCanal(Tipo::Audio);
    // Starts from -20 dB, so an expected 0 can come only from the restore and not from the fader's
    // initial position.
    filho<FaderVolumeSlider>(*canal, "faderVolume")->setValue(-200);
    canal->restaurarEstado(estado);
    QCOMPARE(canal->volume(), volume);
}

void TstColunaMixer::gravarVolume_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<double>("volumeDb");
    QTest::addColumn<int>("percentual");
    QTest::newRow("desligado") << -601 << -60.1 << 0;
    // -60 dB is one thousandth of the amplitude, 0.1 %, which rounds to 0. Only volumeDb still
    // tells it apart from off.
    QTest::newRow("-60 dB") << -600 << -60.0 << 0;
    QTest::newRow("-6 dB") << -60 << -6.0 << 50;
    QTest::newRow("0 dB") << 0 << 0.0 << 100;
    // +6 dB is a factor of about 1.995, so 199.5 % is rounded to 200.
    QTest::newRow("+6 dB") << 60 << 6.0 << 200;
}

void TstColunaMixer::gravarVolume()
{
    QFETCH(int, volume);
    QFETCH(double, volumeDb);
    QFETCH(int, percentual);
    const auto canal = criarCanal(Tipo::Audio);
    filho<FaderVolumeSlider>(*canal, "faderVolume")->setValue(volume);
    const QJsonObject estado = canal->gravarEstado();
    QCOMPARE(estado.value("volumeDb").toDouble(), volumeDb);
    // The default of -1 keeps a missing or non-whole value from passing as the 0 expected in two
    // rows.
    QCOMPARE(estado.value("volume").toInt(-1), percentual);
}

void TstColunaMixer::idaEVolta()
{
    AmbienteMixer::configurarSaidas({}, {0, 2});
    const auto original = criarCanal(Tipo::Audio);
    escolher(*original, QStringLiteral("stereo:2"));
    // -12.3 dB is about 24.3 %, saved as 24, which would read back as -12.4 dB. The round trip is
    // therefore exact only if the decibel value is the one restored.
    filho<FaderVolumeSlider>(*original, "faderVolume")->setValue(-123);
    filho<SliderPan>(*original, "panTrack")->setValue(-40);
    original->definirMute(true);
    original->definirSolo(true);
    const QJsonObject estado = original->gravarEstado();
    QCOMPARE(chaves(estado),
             (QSet<QString>{"midiId", "saida", "rotaAsio", "volumeDb", "volume", "pan", "mute", "solo"}));
    // "saida" holds the visible label and "rotaAsio" the route, so stereo:2 is saved as "3/4"
    // beside it.
    QCOMPARE(estado.value("saida").toString(), QStringLiteral("3/4"));

    // The copy has a different index on purpose: the index is not part of the saved state and must
    // not affect the comparison.
    const auto copia = criarCanal(Tipo::Audio, 7);
    QSignalSpy volumes(copia.get(), &ColunaMixerTrack::volumeAlterado);
    copia->restaurarEstado(estado);
    // Compares the whole object, including "midiId", so the copy has to take over the original's
    // id as well.
    QCOMPARE(copia->gravarEstado(), estado);
    QCOMPARE(copia->rota(), QStringLiteral("stereo:2"));
    // Sem bloqueio, o canal restaurado anuncia o que mudou.
    QCOMPARE(volumes.size(), 1);
}

void TstColunaMixer::chavesPorModo_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QStringList>("esperadas");
    const QStringList comuns{"midiId", "saida", "volumeDb", "volume", "pan", "mute", "solo"};
    QTest::newRow("áudio") << Tipo::Audio << comuns + QStringList{"rotaAsio"};
    // A MIDI column saves its output under its own two keys in place of "rotaAsio", so a reader
    // can tell from the keys which kind of route it holds.
    QTest::newRow("MIDI") << Tipo::Midi << comuns + QStringList{"saidaMidi", "nomeSaidaMidi"};
    QTest::newRow("partitura") << Tipo::Partitura << comuns + QStringList{"rotaAsio"};
    QTest::newRow("metrônomo") << Tipo::Metronomo << comuns + QStringList{"rotaAsio"};
}

void TstColunaMixer::chavesPorModo()
{
    QFETCH(Tipo, tipo);
    QFETCH(QStringList, esperadas);
    const auto canal = criarCanal(tipo);
    const QJsonObject estado = canal->gravarEstado();
    // Compared as sets, so a surplus key fails just as a missing one does.
    QCOMPARE(chaves(estado), QSet<QString>(esperadas.cbegin(), esperadas.cend()));
    if (tipo == Tipo::Partitura)
        QCOMPARE(estado.value("rotaAsio").toString(), QStringLiteral("pdf"));
    if (tipo == Tipo::Midi)
        QCOMPARE(estado.value("saidaMidi").toString(), QStringLiteral("midi:none"));
}

void TstColunaMixer::restaurarRota_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QJsonObject>("estado");
    QTest::addColumn<QString>("rota");
    QTest::addColumn<QString>("texto");
    QTest::newRow("vazio vai ao master") << Tipo::Audio << QJsonObject{} << "master" << "Master";
    QTest::newRow("saída configurada") << Tipo::Audio << QJsonObject{{"rotaAsio", "stereo:0"}} << "stereo:0" << "1/2";
    // A well-formed route to an output that is not configured is kept, and its label can still be
    // worked out: mono 7 reads "8".
    QTest::newRow("mono 8 não configurado fica") << Tipo::Audio << QJsonObject{{"rotaAsio", "mono:7"}} << "mono:7"
                                                 << "Saída indisponível (8)";
    // A route that names no known output is kept as it is, but no number can be derived from it,
    // so the label is a general one.
    QTest::newRow("rota que não é de saída") << Tipo::Audio << QJsonObject{{"rotaAsio", "xyz"}} << "xyz"
                                             << "Saída indisponível (não configurada)";
    // "cue" and "pdf" name no audio destination, so a CUE column that was saved with either goes
    // to the master.
    QTest::newRow("CUE em cue vai ao master") << Tipo::Cue << QJsonObject{{"rotaAsio", "cue"}} << "master"
                                              << "Master";
    QTest::newRow("CUE em pdf vai ao master") << Tipo::Cue << QJsonObject{{"rotaAsio", "pdf"}} << "master"
                                              << "Master";
    // A group saved with another group as its route is sent to the master, while an ordinary track
    // in the next row keeps the same route.
    QTest::newRow("grupo não alimenta grupo") << Tipo::Grupo << QJsonObject{{"rotaAsio", "grupo:g9"}} << "master"
                                              << "Master";
    // g9 has not been announced to this channel, so the route stays as an unavailable entry
    // instead of being lost.
    QTest::newRow("membro guarda o grupo até ele voltar") << Tipo::Audio << QJsonObject{{"rotaAsio", "grupo:g9"}}
                                                          << "grupo:g9" << "Saída indisponível (não configurada)";
    // An output channel cannot route to the master, so without a saved route it takes the first
    // configured pair.
    QTest::newRow("master sem rota toma a primeira saída") << Tipo::Master << QJsonObject{} << "stereo:0" << "1/2";
    QTest::newRow("rota que não é texto vale ausente") << Tipo::Audio << QJsonObject{{"rotaAsio", 3}} << "master"
                                                       << "Master";
}

void TstColunaMixer::restaurarRota()
{
    QFETCH(Tipo, tipo);
    QFETCH(QJsonObject, estado);
    QFETCH(QString, rota);
    QFETCH(QString, texto);
    // Only the pair "1/2" is configured, which makes every other output in the rows unavailable.
    AmbienteMixer::configurarSaidas({}, {0});
    const auto canal = criarCanal(tipo);
    canal->restaurarEstado(estado);
    QCOMPARE(canal->rota(), rota);
    QCOMPARE(seletor(*canal)->currentText(), texto);
    // What gets saved is the route in use after restoring, so a corrected route replaces the
    // original one while an unavailable one is preserved.
    QCOMPARE(canal->gravarEstado().value("rotaAsio").toString(), rota);
    // O resto de um objeto vazio: centro, sem Mute, sem Solo.
    if (estado.isEmpty()) {
        QCOMPARE(canal->pan(), 0);
        QVERIFY(!canal->mute());
        QVERIFY(!canal->solo());
    }
}

void TstColunaMixer::midiRestauradoIndisponivel()
{
    const QString id = AmbienteMixer::idMidi(QStringLiteral("Expansor"));
    // The output is enabled although no such device is connected, so the selector must say
    // "Indisponível" and not "Desabilitada".
    SaidasMidi::instancia()->definirSaidaHabilitada(id, true);
    const auto canal = criarCanal(Tipo::Midi);
    // Solo and pan are put in the state on purpose: a MIDI column has neither and must ignore
    // them.
    canal->restaurarEstado({{"saidaMidi", id}, {"nomeSaidaMidi", "Expansor"}, {"solo", true}, {"pan", 50}});
    QCOMPARE(seletor(*canal)->currentText(), QStringLiteral("Indisponível: Expansor"));
    QCOMPARE(canal->rota(), id);
    QVERIFY(!canal->solo());
    QCOMPARE(canal->pan(), 0);
    const QJsonObject estado = canal->gravarEstado();
    QCOMPARE(estado.value("saidaMidi").toString(), id);
    // The name is written back even though the device was never seen, so saving a project without
    // the device loses nothing.
    QCOMPARE(estado.value("nomeSaidaMidi").toString(), QStringLiteral("Expansor"));
    QVERIFY(!estado.contains("rotaAsio"));

    // Sem saída guardada: nenhuma.
    canal->restaurarEstado({});
    // The same channel had an output a moment ago, so an empty state must clear it and not merely
    // leave it untouched.
    QCOMPARE(canal->rota(), QStringLiteral("midi:none"));
}

void TstColunaMixer::semAudioNaoLePanNemSolo()
{
    const auto canal = criarCanal(Tipo::Video);
    // Solo is switched on first, so the check below fails if the restore simply leaves it alone.
    canal->definirSolo(true);
    canal->restaurarEstado({{"pan", -70}, {"solo", true}, {"mute", true}, {"rotaAsio", "stereo:0"}});
    QCOMPARE(canal->pan(), 0);
    QVERIFY(!canal->solo());
    // Mute is the one value of the four that a video column still takes from the saved state.
    QVERIFY(canal->mute());
    QCOMPARE(canal->rota(), QStringLiteral("pdf"));
}

// Creates the QApplication that the widgets need before any channel is built, then runs the cases.
QTEST_MAIN(TstColunaMixer)
#include "tst_coluna_mixer.moc"
