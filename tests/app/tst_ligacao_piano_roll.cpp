// Pré-escuta do piano roll aberto numa célula: editor, pré-escuta e mixer de
// verdade sobre um grid com duas tracks MIDI e o back end MIDI falso. A nota vai
// à saída do canal da coluna com o canal do editor; Mute, troca de rota,
// silenciamento e o fechamento encerram a nota; mixer ou célula que somem calam.
#include "app/LigacaoPianoRoll.h"
#include "midi/AmbienteMidiFalso.h"
#include "midi/ClipeMidi.h"
#include "midi/PreEscutaMidi.h"
#include "midi/SaidasMidi.h"
#include "midi/pianoroll/EditorPianoRoll.h"
#include "panels/mixer/ColunaMixerTrack.h"
#include "panels/mixer/IndicadorNotasMidi.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisCabecalhoTrack.h"

#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include <memory>

using Mensagem = std::vector<unsigned char>;

namespace {

const QString avisoMute = QStringLiteral("Desative o Mute da track para ouvir a pré-escuta.");

QLabel* linhaAviso(const EditorPianoRoll& editor)
{
    for (QLabel* rotulo : editor.findChildren<QLabel*>())
        if (rotulo->styleSheet() == QStringLiteral("color: #e6b566;"))
            return rotulo;
    return nullptr;
}

} // namespace

class TstLigacaoPianoRoll : public QObject {
    Q_OBJECT

    AmbienteMidiFalso ambiente;
    std::shared_ptr<DispositivoFalso> teclado;
    std::unique_ptr<QTableWidget> grade;
    std::unique_ptr<PainelMixers> mixer;
    std::unique_ptr<EditorPianoRoll> editor;
    PreEscutaMidi* preEscuta = nullptr;
    QString idTeclado;

    ColunaMixerTrack* canal(int coluna) const { return mixer->coluna(coluna); }
    IndicadorNotasMidi* indicador(int coluna) const
    {
        return canal(coluna)->findChild<IndicadorNotasMidi*>(QStringLiteral("indicadorNotasMidi"));
    }

private slots:
    void initTestCase() { QVERIFY(ambiente.preparar()); }

    // Grid de uma música e três tracks: MIDI (editada, célula (0, 1)), MIDI e
    // áudio, nessa ordem de colunas 0, 1, 2 com a editada no meio.
    void init()
    {
        ambiente.iniciarTeste();
        teclado = ambiente.backend->adicionar(QStringLiteral("Teclado"));
        SaidasMidi::instancia()->atualizarDispositivos();
        idTeclado = SaidasMidi::idSaida(QStringLiteral("Teclado"), 1);
        SaidasMidi::instancia()->definirSaidaHabilitada(idTeclado, true);

        grade = std::make_unique<QTableWidget>(1, 3);
        const QStringList tipos{"midi", "midi", "audio"};
        for (int c = 0; c < 3; ++c) {
            auto* cabecalho = new QTableWidgetItem(QStringLiteral("Track %1").arg(c + 1));
            cabecalho->setData(PapeisCabecalhoTrack::Tipo, tipos.at(c));
            grade->setHorizontalHeaderItem(c, cabecalho);
        }
        mixer = std::make_unique<PainelMixers>();
        mixer->sincronizarComTabela(grade.get());
        QVERIFY(canal(0)->selecionarRota(idTeclado));
        QVERIFY(canal(1)->selecionarRota(idTeclado));

        editor = std::make_unique<EditorPianoRoll>(ClipeMidi::padrao(), QStringLiteral("4/4"));
        preEscuta = new PreEscutaMidi(editor.get());
        ligarPreEscutaPianoRoll(editor.get(), preEscuta, mixer.get(), grade.get(),
                                QPersistentModelIndex(grade->model()->index(0, 1)));
    }
    void cleanup()
    {
        editor.reset();
        mixer.reset();
        grade.reset();
        teclado.reset();
        ambiente.encerrarTeste();
    }

    void notaNaSaidaDoCanalComOCanalDoEditor()
    {
        editor->mostrarAviso(QStringLiteral("aviso antigo"));
        emit editor->notaPreEscuta(64, 90, 5);
        QCOMPARE(teclado->notas(), (std::vector<Mensagem>{{0x94, 64, 90}}));
        QVERIFY(linhaAviso(*editor)->isHidden());
        QVERIFY(indicador(1)->nivelAlvo() > 0.0);
        QCOMPARE(indicador(0)->nivelAlvo(), 0.0);
        // O fechamento do editor encerra a nota antes dos 220 ms.
        editor->done(QDialog::Accepted);
        QCOMPARE(teclado->notas(), (std::vector<Mensagem>{{0x94, 64, 90}, {0x84, 64, 0}}));
    }

    void muteCalaEAvisa()
    {
        emit editor->notaPreEscuta(60, 100, 1);
        // Ligar o Mute silencia a coluna e isso já encerra a nota que soa.
        canal(1)->definirMute(true);
        QCOMPARE(teclado->notas(), (std::vector<Mensagem>{{0x90, 60, 100}, {0x80, 60, 0}}));
        emit editor->notaPreEscuta(62, 100, 1);
        QCOMPARE(teclado->notas().size(), std::size_t(2));
        QCOMPARE(linhaAviso(*editor)->text(), avisoMute);
        QVERIFY(!linhaAviso(*editor)->isHidden());
        QCOMPARE(indicador(1)->nivelAlvo(), 0.0);
        // Sem Mute, a próxima nota toca e a linha some.
        canal(1)->definirMute(false);
        emit editor->notaPreEscuta(62, 100, 1);
        QCOMPARE(teclado->notas().back(), (Mensagem{0x90, 62, 100}));
        QVERIFY(linhaAviso(*editor)->isHidden());
    }

    // Só a coluna editada conta: a outra track MIDI pode mudar à vontade.
    void rotaESilenciamentoDaColunaEncerramANota()
    {
        emit editor->notaPreEscuta(60, 100, 1);
        QVERIFY(canal(0)->selecionarRota(QStringLiteral("midi:none")));
        canal(0)->definirMute(true);
        QCOMPARE(teclado->notas().size(), std::size_t(1));

        // Solo em outra coluna silencia a editada.
        canal(0)->definirMute(false);
        canal(2)->definirSolo(true);
        QCOMPARE(teclado->notas().size(), std::size_t(2));
        canal(2)->definirSolo(false);

        emit editor->notaPreEscuta(60, 100, 1);
        QCOMPARE(teclado->notas().size(), std::size_t(3));
        QVERIFY(canal(1)->selecionarRota(QStringLiteral("midi:none")));
        QCOMPARE(teclado->notas().back(), (Mensagem{0x80, 60, 0}));

        // Sem saída: o aviso da pré-escuta chega à linha e o indicador não acende.
        mixer->limparIndicadoresNotas();
        emit editor->notaPreEscuta(60, 100, 1);
        QCOMPARE(linhaAviso(*editor)->text(), QStringLiteral("Escolha uma saída MIDI habilitada no mixer da track."));
        QCOMPARE(teclado->notas().size(), std::size_t(4));
        QCOMPARE(indicador(1)->nivelAlvo(), 0.0);
    }

    void semMixerOuSemCelulaMidiNadaToca()
    {
        grade->horizontalHeaderItem(1)->setData(PapeisCabecalhoTrack::Tipo, QStringLiteral("audio"));
        emit editor->notaPreEscuta(60, 100, 1);
        grade->horizontalHeaderItem(1)->setData(PapeisCabecalhoTrack::Tipo, QStringLiteral("midi"));
        grade->removeColumn(1);
        emit editor->notaPreEscuta(60, 100, 1);
        QVERIFY(teclado->notas().empty());
        QVERIFY(linhaAviso(*editor)->isHidden());
    }

    void mixerApagadoNaoDerrubaAPreEscuta()
    {
        mixer.reset();
        emit editor->notaPreEscuta(60, 100, 1);
        QVERIFY(teclado->notas().empty());
        QVERIFY(linhaAviso(*editor)->isHidden());
    }
};

QTEST_MAIN(TstLigacaoPianoRoll)
#include "tst_ligacao_piano_roll.moc"
