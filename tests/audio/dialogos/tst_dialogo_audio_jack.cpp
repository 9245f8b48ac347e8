// Diálogo de configuração de áudio com o ASIO de verdade (o host JACK do servidor dos
// testes: "system", 8 saídas, 48 kHz, período 256), consultado na thread "reproducaoAudio".
#include "ThreadReproducao.h"

#include "audio/ConfiguracaoAudio.h"
#include "audio/dialogos/DialogoAudio.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Drives the audio configuration dialog against the real ASIO host and proves that what is chosen
// there reaches ConfiguracaoAudio. One slot walks the whole path in order: empty list, refresh,
// selection, driver panel, apply. Each step depends on the state left by the one before. Questions
// and warnings go to lambdas that record them, so the test can check which appeared and in what
// order.
class TesteDialogoAudioJack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void consultaPainelEAplicarNoJack();

private:
    QTemporaryDir m_configuracoes;
};

void TesteDialogoAudioJack::initTestCase()
{
    QVERIFY(m_configuracoes.isValid());
    // Must come before the test first uses the dialog or ConfiguracaoAudio, so that settings
    // located through XDG_CONFIG_HOME land in the temporary folder and not in the user's own.
    qputenv("XDG_CONFIG_HOME", m_configuracoes.path().toLocal8Bit());
}

void TesteDialogoAudioJack::consultaPainelEAplicarNoJack()
{
    ThreadReproducao reproducao;
    QStringList perguntas;
    QStringList avisos;
    // Answering true confirms every question, so each action goes ahead. Both lists are declared
    // before the dialog because the lambdas hold references to them and must not outlive them.
    DialogoAudio d(nullptr, reproducao.contexto(), [&](QWidget*, const QString& acao) {
        perguntas.append(acao);
        return true;
    });
    d.definirAviso([&](QWidget*, const QString& texto) { avisos.append(texto); });
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));

    auto* interface = d.findChild<QComboBox*>(QStringLiteral("comboInterfaceAudio"));
    auto* status = d.findChild<QLabel*>(QStringLiteral("statusAudio"));
    auto* aplicar = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QCOMPARE(interface->count(), 0);
    QCOMPARE(status->text(),
             QStringLiteral("Nenhum driver ASIO de saída foi encontrado. Instale o driver ASIO da sua interface."));

    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnAtualizarInterfaces")), Qt::LeftButton);
    // The query runs on another thread. The macro keeps processing events while it polls the
    // property, for up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(!d.property("consultaAsioEmAndamento").toBool(), 20000);
    QVERIFY2(avisos.isEmpty(), qPrintable(avisos.join(QLatin1Char('\n'))));
    const int system = interface->findText(QStringLiteral("system"));
    QVERIFY(system >= 0);
    // Nada estava selecionado antes da consulta.
    QCOMPARE(interface->currentIndex(), -1);
    QVERIFY(!aplicar->isEnabled());

    interface->setCurrentIndex(system);
    auto* mono = d.findChild<QListWidget*>(QStringLiteral("listaMono"));
    auto* stereo = d.findChild<QListWidget*>(QStringLiteral("listaEstereo"));
    // Eight outputs give eight mono entries and four pairs; pair index 3 starts at channel 2 * 3 +
    // 1 = 7, hence "7/8".
    QCOMPARE(mono->count(), 8);
    QCOMPARE(mono->item(0)->text(), QStringLiteral("1 — playback_1"));
    QCOMPARE(mono->item(7)->text(), QStringLiteral("8 — playback_8"));
    QCOMPARE(stereo->count(), 4);
    QCOMPARE(stereo->item(3)->text(), QStringLiteral("7/8 — playback_7 / playback_8"));
    QCOMPARE(stereo->item(0)->checkState(), Qt::Checked);
    QCOMPARE(d.findChild<QComboBox*>(QStringLiteral("comboTaxaAudio"))->currentText(), QStringLiteral("48000 Hz"));
    QCOMPARE(d.findChild<QComboBox*>(QStringLiteral("comboBufferAudio"))->currentText(),
             QStringLiteral("256 amostras"));

    // Não há painel do driver neste sistema: a caixa diz por quê, e a lista volta lida.
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnPainelAsio")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!d.property("consultaAsioEmAndamento").toBool(), 20000);
    // The list was empty after the refresh, so this single warning comes from the panel button.
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos.first().startsWith(QStringLiteral("O painel de controle do driver não está disponível")),
             qPrintable(avisos.first()));
    QCOMPARE(interface->currentText(), QStringLiteral("system"));
    QCOMPARE(perguntas, QStringList({QStringLiteral("atualizar as interfaces"), QStringLiteral("abrir o Painel ASIO")}));

    QTest::mouseClick(aplicar, Qt::LeftButton);
    QCOMPARE(perguntas.last(), QStringLiteral("aplicar a nova configuração de áudio"));
    QVERIFY(!d.isVisible());
    // Read from the shared configuration, not from the dialog's widgets, so it proves that the
    // values were really applied.
    const ParametrosAudio p = ConfiguracaoAudio::instancia()->parametros();
    QCOMPARE(p.driver, QStringLiteral("system"));
    QCOMPARE(p.taxa, 48000);
    QCOMPARE(p.buffer, 256);
    const QList<SaidaAudioConfigurada> saidas = ConfiguracaoAudio::instancia()->saidasConfiguradas();
    QCOMPARE(saidas.size(), 1);
    // The key counts channels from zero: the pair shown first, checked by default, is "stereo:0".
    QCOMPARE(saidas.first().chave, QStringLiteral("stereo:0"));
}

QTEST_MAIN(TesteDialogoAudioJack)
#include "tst_dialogo_audio_jack.moc"
