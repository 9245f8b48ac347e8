// O filtro de eventos da janela principal montada de verdade, offscreen: as teclas do
// transporte a partir de cada lugar da janela (grid, set list, fader, campos), com
// modificadores, repetidas, sob um diálogo modal ou um menu, e das janelas de
// partitura e vídeo; a roda sobre os controles do mixer, fora de área de rolagem e
// sobre a barra; o título depois de cliques e teclas; os botões das duas janelas; e o
// aprendizado MIDI, cujo filtro roda depois deste.
#include "AjudaJanela.h"

#include "app/MainWindow.h"
#include "midi/controle/ControleMidi.h"
#include "panels/mixer/FaderVolumeSlider.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/setlist/PainelMusicas.h"
#include "panels/tracks/PainelTracks.h"
#include "panels/transport/BarraTransporte.h"
#include "sharing/JanelaPartitura.h"
#include "sharing/JanelaVideo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QElapsedTimer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

QString textoDaTecla(int tecla)
{
    switch (tecla) {
    case Qt::Key_Space:
        return QStringLiteral(" ");
    case Qt::Key_P:
        return QStringLiteral("p");
    case Qt::Key_Return:
        return QStringLiteral("\r");
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_A:
        return QStringLiteral("a");
    default:
        return {};
    }
}

// Pressiona e solta como o sistema entrega, pelo notify da aplicação (os filtros de
// aplicação veem o evento).
void tecla(QWidget* alvo, int codigo, Qt::KeyboardModifiers modificadores = Qt::NoModifier, bool repetida = false)
{
    QVERIFY(alvo);
    QKeyEvent pressao(QEvent::KeyPress, codigo, modificadores, textoDaTecla(codigo), repetida);
    QApplication::sendEvent(alvo, &pressao);
    QKeyEvent soltura(QEvent::KeyRelease, codigo, modificadores, textoDaTecla(codigo), repetida);
    QApplication::sendEvent(alvo, &soltura);
}

// Ao widget com o foco.
// Ao widget com o foco; sem foco, à janela ativa, como o sistema faz.
void tecla(int codigo, Qt::KeyboardModifiers modificadores = Qt::NoModifier, bool repetida = false)
{
    QWidget* foco = QApplication::focusWidget();
    tecla(foco ? foco : QApplication::activeWindow(), codigo, modificadores, repetida);
}

void roda(QWidget* alvo, QPoint delta)
{
    const QPointF local = QPointF(alvo->rect().center());
    QWheelEvent evento(local, QPointF(alvo->mapToGlobal(local.toPoint())), QPoint(), delta, Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(alvo, &evento);
}

// Um clique inteiro: um botão só aceita a soltura que segue a própria pressão (a
// outra sobe aos pais).
void clicar(QWidget* alvo)
{
    const QPointF local = QPointF(alvo->rect().center());
    const QPointF global = QPointF(alvo->mapToGlobal(local.toPoint()));
    QMouseEvent pressao(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(alvo, &pressao);
    QMouseEvent soltura(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(alvo, &soltura);
}

bool ativar(QWidget* janela)
{
    janela->show();
    janela->activateWindow();
    return QTest::qWaitForWindowActive(janela);
}

// A janela ativa com músicas, 16 tracks (o mixer rola na horizontal) e, na barra de
// transporte, os campos de teste que a janela não tem: texto editável, numérico,
// caixa editável, editores de texto e um slider fora de área de rolagem.
struct Bancada {
    MainWindow janela;
    BarraTransporte* barra = nullptr;
    QTableWidget* musicas = nullptr;
    QTableWidget* tracks = nullptr;
    QLineEdit* bpm = nullptr; // só leitura
    QLineEdit* texto = nullptr;
    QSpinBox* numero = nullptr;
    QComboBox* caixa = nullptr;
    QTextEdit* editor = nullptr;
    QPlainTextEdit* editorSimples = nullptr;
    QSlider* sliderSolto = nullptr;
    std::unique_ptr<QSignalSpy> plays, stops, partituras;

    Bancada()
    {
        barra = janela.findChild<BarraTransporte*>();
        musicas = janela.findChild<QTableWidget*>(QStringLiteral("tabelaMusicas"));
        tracks = janela.findChild<QTableWidget*>(QStringLiteral("tabelaTracks"));
        prepararMusicas(janela, 3);
        auto* painelTracks = janela.findChild<PainelTracks*>();
        while (tracks->columnCount() < 16)
            painelTracks->adicionarTrack(-1, false, false, false, false);
        for (QLineEdit* campo : barra->findChildren<QLineEdit*>())
            if (campo->isReadOnly() && campo->text() == QStringLiteral("120"))
                bpm = campo;
        texto = new QLineEdit(barra);
        numero = new QSpinBox(barra);
        caixa = new QComboBox(barra);
        caixa->setEditable(true);
        editor = new QTextEdit(barra);
        editorSimples = new QPlainTextEdit(barra);
        sliderSolto = new QSlider(Qt::Horizontal, barra);
        sliderSolto->setRange(0, 100);
        sliderSolto->setValue(50);
        int x = 600;
        for (QWidget* w : std::initializer_list<QWidget*>{texto, numero, caixa, editor, editorSimples, sliderSolto}) {
            w->setGeometry(x, 2, 60, 24);
            x += 64;
        }
        plays = std::make_unique<QSignalSpy>(barra, &BarraTransporte::playPressed);
        stops = std::make_unique<QSignalSpy>(barra, &BarraTransporte::stopPressed);
    }

    // Procurado na hora: o mixer refaz as colunas depois de cada track nova.
    FaderVolumeSlider* fader()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return janela.findChild<PainelMixers*>()->findChild<FaderVolumeSlider*>();
    }

    QString efeitos() const
    {
        QStringList feitos;
        for (int i = 0; i < plays->size(); ++i)
            feitos << QStringLiteral("play");
        for (int i = 0; i < stops->size(); ++i)
            feitos << QStringLiteral("stop");
        for (int i = 0; partituras && i < partituras->size(); ++i)
            feitos << QStringLiteral("partitura");
        return feitos.join(QLatin1Char(','));
    }

    void limpar()
    {
        plays->clear();
        stops->clear();
        if (partituras)
            partituras->clear();
    }
};

} // namespace

class TstEventosJanela : public QObject {
    Q_OBJECT

private slots:
    void init();
    void teclas_data();
    void teclas();
    void segurarEspaco();
    void modalEMenu();
    void outrasJanelas();
    void rodaNosControles();
    void tituloDepoisDeCliquesETeclas();
    void botoesDasJanelas();
    void aprendizadoMidiDepois();

private:
    static QAction* acaoPartitura(MainWindow& janela) { return janela.acaoExibirPartitura; }
    static QTimer* timerTitulo(MainWindow& janela) { return janela.timerTitulo; }
    static JanelaPartitura*& janelaPartitura(MainWindow& janela) { return janela.janelaPartitura; }
    static JanelaVideo*& janelaVideo(MainWindow& janela) { return janela.janelaVideo; }
    static ControleMidi* controle(MainWindow& janela) { return janela.controleMidi; }

    static void espiarPartitura(Bancada& b)
    {
        b.partituras = std::make_unique<QSignalSpy>(acaoPartitura(b.janela), &QAction::triggered);
    }
};

void TstEventosJanela::init()
{
    QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).clear();
}

void TstEventosJanela::teclas_data()
{
    QTest::addColumn<QString>("foco");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<int>("modificadores");
    QTest::addColumn<QString>("efeito");
    QTest::addColumn<QString>("digitado"); // o texto que o campo recebeu

    const int nenhum = Qt::NoModifier;
    QTest::newRow("grid, Return") << "grid" << int(Qt::Key_Return) << nenhum << "play" << "";
    QTest::newRow("grid, Enter do teclado numérico") << "grid" << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                                     << "play" << "";
    QTest::newRow("grid, Espaço") << "grid" << int(Qt::Key_Space) << nenhum << "stop" << "";
    QTest::newRow("grid, P") << "grid" << int(Qt::Key_P) << nenhum << "partitura" << "";
    QTest::newRow("grid, Ctrl+Enter") << "grid" << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier)
                                      << "" << "";
    QTest::newRow("grid, Ctrl+Return") << "grid" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "" << "";
    QTest::newRow("grid, Shift+Espaço") << "grid" << int(Qt::Key_Space) << int(Qt::ShiftModifier) << "" << "";
    QTest::newRow("grid, Shift+P") << "grid" << int(Qt::Key_P) << int(Qt::ShiftModifier) << "" << "";
    QTest::newRow("grid, outra tecla") << "grid" << int(Qt::Key_A) << nenhum << "" << "";
    QTest::newRow("set list, Return") << "set list" << int(Qt::Key_Return) << nenhum << "play" << "";
    QTest::newRow("set list, Espaço") << "set list" << int(Qt::Key_Space) << nenhum << "stop" << "";
    QTest::newRow("fader, Espaço") << "fader" << int(Qt::Key_Space) << nenhum << "stop" << "";
    QTest::newRow("fader, P") << "fader" << int(Qt::Key_P) << nenhum << "partitura" << "";
    QTest::newRow("campo só leitura, Espaço") << "bpm" << int(Qt::Key_Space) << nenhum << "stop" << "";
    QTest::newRow("campo de texto, Espaço") << "texto" << int(Qt::Key_Space) << nenhum << "" << " ";
    QTest::newRow("campo de texto, P") << "texto" << int(Qt::Key_P) << nenhum << "" << "p";
    QTest::newRow("campo de texto, Return") << "texto" << int(Qt::Key_Return) << nenhum << "" << "";
    QTest::newRow("campo numérico, Return") << "numero" << int(Qt::Key_Return) << nenhum << "" << "";
    QTest::newRow("campo numérico, Espaço") << "numero" << int(Qt::Key_Space) << nenhum << "" << "";
    QTest::newRow("caixa editável, Espaço") << "caixa" << int(Qt::Key_Space) << nenhum << "" << " ";
    QTest::newRow("editor de texto, Espaço") << "editor" << int(Qt::Key_Space) << nenhum << "" << " ";
    QTest::newRow("editor simples, P") << "editor simples" << int(Qt::Key_P) << nenhum << "" << "p";
}

void TstEventosJanela::teclas()
{
    QFETCH(QString, foco);
    QFETCH(int, codigo);
    QFETCH(int, modificadores);
    QFETCH(QString, efeito);
    QFETCH(QString, digitado);
    Bancada b;
    QVERIFY(ativar(&b.janela));
    espiarPartitura(b);
    const QHash<QString, QWidget*> alvos{{QStringLiteral("grid"), b.tracks},
                                         {QStringLiteral("set list"), b.musicas},
                                         {QStringLiteral("fader"), b.fader()},
                                         {QStringLiteral("bpm"), b.bpm},
                                         {QStringLiteral("texto"), b.texto},
                                         {QStringLiteral("numero"), b.numero},
                                         {QStringLiteral("caixa"), b.caixa},
                                         {QStringLiteral("editor"), b.editor},
                                         {QStringLiteral("editor simples"), b.editorSimples}};
    QWidget* alvo = alvos.value(foco);
    QVERIFY(alvo);
    alvo->setFocus();
    QCOMPARE(QApplication::focusWidget(), alvo);

    tecla(codigo, Qt::KeyboardModifiers(modificadores));
    QCOMPARE(b.efeitos(), efeito);
    if (!digitado.isEmpty()) {
        QString recebido = b.texto->text() + b.caixa->currentText() + b.editor->toPlainText()
            + b.editorSimples->toPlainText();
        QCOMPARE(recebido, digitado);
    }
}

void TstEventosJanela::segurarEspaco()
{
    Bancada b;
    QVERIFY(ativar(&b.janela));
    b.tracks->setFocus();
    // A primeira pressão para; as repetições de quem segura a tecla não fazem nada,
    // nem chegam à tabela.
    tecla(Qt::Key_Space);
    for (int i = 0; i < 5; ++i)
        tecla(Qt::Key_Space, Qt::NoModifier, true);
    QCOMPARE(b.efeitos(), QStringLiteral("stop"));
    tecla(Qt::Key_Return, Qt::NoModifier, true);
    QCOMPARE(b.efeitos(), QStringLiteral("stop"));
    // Num campo de texto, a repetição chega ao campo.
    b.texto->setFocus();
    tecla(Qt::Key_Space);
    tecla(Qt::Key_Space, Qt::NoModifier, true);
    QCOMPARE(b.texto->text(), QStringLiteral("  "));
    QCOMPARE(b.efeitos(), QStringLiteral("stop"));
}

void TstEventosJanela::modalEMenu()
{
    Bancada b;
    QVERIFY(ativar(&b.janela));

    // Um diálogo modal na frente: as teclas vão a ele, não ao transporte. O Espaço
    // marca a caixa com o foco, o P não faz nada, o Return aciona o botão padrão.
    QDialog dialogo(&b.janela);
    auto* layout = new QVBoxLayout(&dialogo);
    auto* marca = new QCheckBox(QStringLiteral("Marca"), &dialogo);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialogo);
    ok->setDefault(true);
    layout->addWidget(marca);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, &dialogo, &QDialog::accept);
    dialogo.setModal(true);
    QVERIFY(ativar(&dialogo));
    QVERIFY(QApplication::activeModalWidget());
    marca->setFocus();
    tecla(marca, Qt::Key_Space);
    QVERIFY(marca->isChecked());
    tecla(marca, Qt::Key_P);
    QVERIFY(dialogo.isVisible());
    tecla(marca, Qt::Key_Return);
    QCOMPARE(dialogo.result(), int(QDialog::Accepted));
    QVERIFY(!dialogo.isVisible());
    QCOMPARE(b.efeitos(), QString());

    // O diálogo MIDI de verdade: o Return também fica com ele.
    QVERIFY(ativar(&b.janela));
    bool aberto = false;
    QTimer::singleShot(0, &b.janela, [&] {
        auto* midi = b.janela.findChild<QDialog*>(QStringLiteral("configuracaoCorvandale"));
        aberto = midi && QApplication::activeModalWidget() == midi;
        if (!midi)
            return;
        tecla(midi, Qt::Key_Space);
        tecla(midi, Qt::Key_P);
        tecla(midi, Qt::Key_Return);
        if (midi->isVisible())
            midi->reject();
    });
    controle(b.janela)->abrirConfiguracao(&b.janela);
    QVERIFY(aberto);
    QCOMPARE(b.efeitos(), QString());

    // Um menu aberto sobre a janela.
    QVERIFY(ativar(&b.janela));
    QMenu menu(&b.janela);
    menu.addAction(QStringLiteral("Um"));
    menu.popup(b.janela.mapToGlobal(QPoint(100, 100)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(QApplication::activePopupWidget());
    QKeyEvent espaco(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(b.tracks, &espaco);
    QCOMPARE(b.efeitos(), QString());
    menu.close();

    // Tudo fechado, a tecla volta a valer.
    QVERIFY(ativar(&b.janela));
    b.tracks->setFocus();
    tecla(b.tracks, Qt::Key_Space);
    QCOMPARE(b.efeitos(), QStringLiteral("stop"));
}

void TstEventosJanela::outrasJanelas()
{
    Bancada b;
    espiarPartitura(b);
    janelaVideo(b.janela) = new JanelaVideo;
    QVERIFY(ativar(janelaVideo(b.janela)));
    // P na janela de vídeo alterna a partitura; Espaço para.
    tecla(Qt::Key_P);
    tecla(Qt::Key_Space);
    QCOMPARE(b.efeitos(), QStringLiteral("stop,partitura"));
    b.limpar();

    // Qualquer janela de partitura, mesmo uma que a janela principal não guarda.
    JanelaPartitura partitura;
    QVERIFY(ativar(&partitura));
    tecla(Qt::Key_Return);
    QCOMPARE(b.efeitos(), QStringLiteral("play"));
    b.limpar();

    // Uma janela de vídeo que não é a da janela principal, ou outra janela qualquer.
    JanelaVideo outroVideo;
    QVERIFY(ativar(&outroVideo));
    tecla(Qt::Key_Return);
    QWidget solta;
    auto* botao = new QPushButton(QStringLiteral("x"), &solta);
    botao->setFocus();
    QVERIFY(ativar(&solta));
    tecla(Qt::Key_Space);
    QCOMPARE(b.efeitos(), QString());
}

void TstEventosJanela::rodaNosControles()
{
    Bancada b;
    QVERIFY(ativar(&b.janela));
    auto* rolagem = b.janela.findChild<QScrollArea*>(QStringLiteral("scrollAreaMixer"));
    QVERIFY(rolagem && b.fader());
    QScrollBar* barra = rolagem->horizontalScrollBar();
    QVERIFY(barra->maximum() > 0);
    const int volume = b.fader()->value();

    // Sobre um fader do mixer: o mixer rola, o fader fica.
    roda(b.fader(), QPoint(-120, 0));
    QVERIFY(barra->value() > 0);
    roda(b.fader(), QPoint(0, -120));
    QCOMPARE(b.fader()->value(), volume);
    const int rolado = barra->value();
    roda(b.fader(), QPoint(120, 0));
    QVERIFY(barra->value() < rolado);

    // Sobre a própria barra de rolagem: rola como sempre.
    const int antes = barra->value();
    roda(barra, QPoint(0, -120));
    QVERIFY(barra->value() > antes);

    // Fora de qualquer área de rolagem: nada muda, nem o slider nem o campo numérico.
    roda(b.sliderSolto, QPoint(0, 120));
    QCOMPARE(b.sliderSolto->value(), 50);
    b.numero->setValue(5);
    roda(b.numero, QPoint(0, 120));
    QCOMPARE(b.numero->value(), 5);

    // Um slider de outra janela não é tocado.
    QWidget outra;
    auto* solto = new QSlider(Qt::Horizontal, &outra);
    solto->setRange(0, 100);
    solto->setValue(50);
    outra.show();
    roda(solto, QPoint(0, 120));
    QVERIFY(solto->value() != 50);
}

void TstEventosJanela::tituloDepoisDeCliquesETeclas()
{
    Bancada b;
    QVERIFY(ativar(&b.janela));
    QTimer* titulo = timerTitulo(b.janela);
    // A verificação de arquivos ausentes da construção marca as células (o título se
    // refaz sem mudar); espera o título ficar parado por 400 ms seguidos.
    QElapsedTimer parado;
    parado.start();
    QTRY_VERIFY_WITH_TIMEOUT((titulo->isActive() ? (parado.restart(), false) : parado.elapsed() >= 400), 5000);

    clicar(b.fader());
    QVERIFY(titulo->isActive());
    titulo->stop();

    // Os botões de anterior e próxima não mudam o projeto.
    for (QToolButton* botao : b.janela.findChildren<QToolButton*>())
        if (botao->property("midiAcao") == QStringLiteral("anterior")
            || botao->property("midiAcao") == QStringLiteral("proxima"))
            clicar(botao);
    QVERIFY(!titulo->isActive());

    b.tracks->setFocus();
    QKeyEvent soltura(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(b.tracks, &soltura);
    QVERIFY(titulo->isActive());
    titulo->stop();

    // Fora da janela principal, nada.
    QWidget outra;
    auto* botao = new QPushButton(QStringLiteral("x"), &outra);
    outra.show();
    clicar(botao);
    QVERIFY(!titulo->isActive());
}

void TstEventosJanela::botoesDasJanelas()
{
    Bancada b;
    QVERIFY(ativar(&b.janela));
    auto* botaoPartitura = b.janela.findChild<QToolButton*>(QStringLiteral("btnExibirPartitura"));
    auto* botaoVideo = b.janela.findChild<QToolButton*>(QStringLiteral("btnExibirVideo"));
    QVERIFY(botaoPartitura && botaoVideo);
    janelaPartitura(b.janela) = new JanelaPartitura;
    janelaVideo(b.janela) = new JanelaVideo;

    janelaPartitura(b.janela)->show();
    QVERIFY(botaoPartitura->isChecked());
    QVERIFY(!botaoVideo->isChecked());
    janelaVideo(b.janela)->show();
    QVERIFY(botaoVideo->isChecked());
    // Fechada pelo próprio botão de fechar.
    janelaPartitura(b.janela)->close();
    QVERIFY(!botaoPartitura->isChecked());
    QVERIFY(botaoVideo->isChecked());
    janelaVideo(b.janela)->hide();
    QVERIFY(!botaoVideo->isChecked());

    // Uma janela de partitura que não é a guardada não mexe no botão.
    JanelaPartitura outra;
    outra.show();
    QVERIFY(!botaoPartitura->isChecked());
    // Marcado à mão com a janela fechada: o próximo fechamento o põe em dia.
    botaoPartitura->setChecked(true);
    janelaPartitura(b.janela)->show();
    janelaPartitura(b.janela)->hide();
    QVERIFY(!botaoPartitura->isChecked());
}

void TstEventosJanela::aprendizadoMidiDepois()
{
    Bancada b;
    QVERIFY(ativar(&b.janela));
    controle(b.janela)->definirAprendizado(true);
    auto* rolagem = b.janela.findChild<QScrollArea*>(QStringLiteral("scrollAreaMixer"));
    QVERIFY(!b.fader()->property("midiAcao").toString().isEmpty());

    // A roda sobre um fader aprendível ainda rola o mixer.
    roda(b.fader(), QPoint(-120, 0));
    QVERIFY(rolagem->horizontalScrollBar()->value() > 0);
    // E as teclas valem com o foco num controle aprendível.
    b.fader()->setFocus();
    tecla(Qt::Key_Space);
    tecla(Qt::Key_Return);
    QCOMPARE(b.efeitos(), QStringLiteral("play,stop"));
    controle(b.janela)->definirAprendizado(false);
}

int main(int argc, char* argv[])
{
    QApplication aplicativo(argc, argv);
    TstEventosJanela teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_eventos_janela.moc"
