// As caixas de verdade dos comandos de projeto, respondidas enquanto o laço modal
// roda: textos, botões e o botão padrão da pergunta de alterações e da de
// substituição, e os diálogos de arquivo com título, pasta, filtro e a
// confirmação de substituição do próprio diálogo desligada no salvar.
#include "RespostaModal.h"

#include "project/DialogosProjeto.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Sorting makes the list independent of the order in which the box returns its buttons, which
// follows layout and platform. Expected lists in the tests must therefore be written in sorted
// order, such as "Cancelar", "Descartar", "Salvar".
QStringList textosBotoes(const QMessageBox* caixa)
{
    QStringList textos;
    for (const QAbstractButton* botao : caixa->buttons())
        textos << botao->text();
    textos.sort();
    return textos;
}

// The comparison is exact, so the text passed in must equal the whole label, accents included. The
// result is null when no button matches.
QAbstractButton* botaoComTexto(const QMessageBox* caixa, const QString& texto)
{
    for (QAbstractButton* botao : caixa->buttons())
        if (botao->text() == texto)
            return botao;
    return nullptr;
}

// What the handler saw, copied out while the box was still open. The defaults differ from the
// values the tests expect, so a handler that never ran shows up as a failed comparison.
struct CaixaVista {
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    QString titulo;
    QString texto;
    QStringList botoes;
    QString padrao;
    QWidget* pai = nullptr;
};

// Registra a caixa e a responde com o botão do texto dado, ou com Esc quando vazio.
void responderCaixa(CaixaVista& vista, const QString& resposta)
{
    // The handler has to be registered before the dialog is opened, since the opening call only
    // returns once the box is closed. The answer is captured by value, but vista is captured by
    // reference and must outlive the modal loop.
    quandoModal([&vista, resposta](QWidget* modal) {
        auto* caixa = qobject_cast<QMessageBox*>(modal);
        if (!caixa)
            return false;
        // Everything is read before the answer is given, because the click or the Esc key closes
        // the box.
        vista.icone = caixa->icon();
        vista.titulo = caixa->windowTitle();
        vista.texto = caixa->text();
        vista.botoes = textosBotoes(caixa);
        // A box without a default button is recorded as an empty string, which no expected default
        // matches.
        vista.padrao = caixa->defaultButton() ? caixa->defaultButton()->text() : QString();
        vista.pai = caixa->parentWidget();
        // Esc goes in as a real key event, so the test also covers how the box maps that key to
        // one of its buttons.
        if (resposta.isEmpty())
            QTest::keyClick(caixa, Qt::Key_Escape);
        else if (QAbstractButton* botao = botaoComTexto(caixa, resposta))
            botao->click();
        return true;
    });
}

} // namespace

class TstDialogosProjeto : public QObject {
    Q_OBJECT

    QWidget janela;
    DialogosProjeto dialogos = dialogosProjetoPadrao();

private slots:
    void initTestCase()
    {
        // The window is the parent of the dialogs opened below, so it is shown and exposed before
        // the first test runs.
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
    }

    void alteracoesNaoSalvas_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<RespostaAlteracoes>("esperada");
        QTest::newRow("Salvar") << QStringLiteral("Salvar") << RespostaAlteracoes::Salvar;
        QTest::newRow("Descartar") << QStringLiteral("Descartar") << RespostaAlteracoes::Descartar;
        QTest::newRow("Cancelar") << QStringLiteral("Cancelar") << RespostaAlteracoes::Cancelar;
        // The empty text selects the Esc path in responderCaixa. Leaving the question by the
        // keyboard must count as Cancelar, not as Descartar.
        QTest::newRow("Esc") << QString() << RespostaAlteracoes::Cancelar;
    }
    void alteracoesNaoSalvas()
    {
        QFETCH(QString, botao);
        QFETCH(RespostaAlteracoes, esperada);
        CaixaVista vista;
        responderCaixa(vista, botao);
        // This call blocks in the modal loop until the registered handler answers, so vista is
        // already filled when the next comparisons run.
        QCOMPARE(dialogos.perguntarAlteracoes(&janela), esperada);
        QCOMPARE(vista.icone, QMessageBox::Warning);
        QCOMPARE(vista.titulo, QStringLiteral("Alterações não salvas"));
        QCOMPARE(vista.texto, QStringLiteral("O projeto tem alterações não salvas. Deseja salvá-las antes de continuar?"));
        QCOMPARE(vista.botoes, (QStringList{"Cancelar", "Descartar", "Salvar"}));
        // With Cancelar as default, a stray Enter neither saves nor discards the changes.
        QCOMPARE(vista.padrao, QStringLiteral("Cancelar"));
        QCOMPARE(vista.pai, &janela);
    }

    void substituicao_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<bool>("esperada");
        QTest::newRow("Sim") << QStringLiteral("Sim") << true;
        QTest::newRow("Não") << QStringLiteral("Não") << false;
        // Esc must give the same result as "Não": the existing file is not replaced.
        QTest::newRow("Esc") << QString() << false;
    }
    void substituicao()
    {
        QFETCH(QString, botao);
        QFETCH(bool, esperada);
        CaixaVista vista;
        responderCaixa(vista, botao);
        QCOMPARE(dialogos.confirmarSubstituicao(&janela), esperada);
        QCOMPARE(vista.icone, QMessageBox::Question);
        QCOMPARE(vista.titulo, QStringLiteral("Confirmar substituição"));
        QCOMPARE(vista.texto, QStringLiteral("O arquivo já existe. Deseja substituí-lo?"));
        QCOMPARE(vista.botoes, (QStringList{"Não", "Sim"}));
        // The default is the harmless answer, so pressing Enter by reflex does not overwrite the
        // file.
        QCOMPARE(vista.padrao, QStringLiteral("Não"));
    }

    void aviso()
    {
        CaixaVista vista;
        // This test has its own handler because it identifies the button by its standard role
        // instead of its label, whose text may depend on translation.
        quandoModal([&vista](QWidget* modal) {
            auto* caixa = qobject_cast<QMessageBox*>(modal);
            if (!caixa)
                return false;
            vista.icone = caixa->icon();
            vista.titulo = caixa->windowTitle();
            vista.texto = caixa->text();
            // The fields are reused here: botoes holds the number of buttons as text, and padrao
            // becomes "Ok" only if Ok is the sole standard button. A box with Ok and Cancel would
            // give "2" and an empty string.
            vista.botoes = {QString::number(caixa->buttons().size())};
            vista.padrao = caixa->standardButtons() == QMessageBox::Ok ? QStringLiteral("Ok") : QString();
            caixa->button(QMessageBox::Ok)->click();
            return true;
        });
        dialogos.avisar(&janela, QMessageBox::Critical, QStringLiteral("Erro ao salvar"),
                        QStringLiteral("Não foi possível salvar o projeto."));
        QCOMPARE(vista.icone, QMessageBox::Critical);
        QCOMPARE(vista.titulo, QStringLiteral("Erro ao salvar"));
        QCOMPARE(vista.texto, QStringLiteral("Não foi possível salvar o projeto."));
        QCOMPARE(vista.botoes, QStringList{QStringLiteral("1")});
        QCOMPARE(vista.padrao, QStringLiteral("Ok"));
    }

    void dialogosDeArquivo_data()
    {
        QTest::addColumn<bool>("salvar");
        QTest::addColumn<bool>("aceitar");
        QTest::newRow("abrir") << false << true;
        QTest::newRow("abrir cancelado") << false << false;
        QTest::newRow("salvar por cima") << true << true;
        QTest::newRow("salvar cancelado") << true << false;
    }
    void dialogosDeArquivo()
    {
        QFETCH(bool, salvar);
        QFETCH(bool, aceitar);
        QTemporaryDir pasta;
        QVERIFY(pasta.isValid());
        // The file exists in both modes: opening needs a real file to accept, and saving needs one
        // to give the dialog a reason to ask about replacing it.
        const QString existente = pasta.filePath(QStringLiteral("show.cvdl"));
        QFile arquivo(existente);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.close();

        QString titulo;
        QString diretorio;
        QStringList filtros;
        bool semConfirmacao = false;
        bool modoSalvar = false;
        bool outraCaixa = false;
        // A confirmação do próprio diálogo não deveria aparecer; se aparecer, é
        // respondida aqui, para o teste falhar em vez de parar.
        QTimer vigia;
        vigia.setInterval(10);
        // The timer keeps firing inside the nested modal loop. An unexpected message box is
        // rejected first and noted in outraCaixa; on a later tick the file dialog behind it is
        // active again and is rejected too. While outraCaixa is false the file dialog is left to
        // the handler below.
        connect(&vigia, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* caixa = qobject_cast<QMessageBox*>(modal)) {
                outraCaixa = true;
                caixa->reject();
            } else if (auto* dialogo = qobject_cast<QFileDialog*>(modal); dialogo && outraCaixa) {
                dialogo->reject();
            }
        });
        vigia.start();
        quandoModal([&](QWidget* modal) {
            auto* dialogo = qobject_cast<QFileDialog*>(modal);
            if (!dialogo)
                return false;
            titulo = dialogo->windowTitle();
            diretorio = dialogo->directory().absolutePath();
            filtros = dialogo->nameFilters();
            semConfirmacao = dialogo->testOption(QFileDialog::DontConfirmOverwrite);
            modoSalvar = dialogo->acceptMode() == QFileDialog::AcceptSave;
            if (aceitar) {
                // Digitado no campo do nome, como o usuário: o selectFile não mexe
                // no campo quando ele já tem o foco.
                auto* campo = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                // The name field belongs to Qt's own widget dialog and is found by its object
                // name; a native dialog would not have it.
                if (!campo)
                    return false;
                // Only the file name is typed, so the full path returned also depends on the
                // dialog being in the folder it was given.
                campo->setText(QFileInfo(existente).fileName());
                // QFileDialog makes accept() protected while QDialog has it public. The call is
                // virtual, so the file dialog's own checks still run.
                static_cast<QDialog*>(dialogo)->accept();   // o accept do diálogo de arquivo, pela base
            } else {
                dialogo->reject();
            }
            return true;
        });
        const QString escolhido = salvar ? dialogos.escolherProjetoSalvar(&janela, pasta.path())
                                         : dialogos.escolherProjetoAbrir(&janela, pasta.path());
        // A cancelled dialog must return an empty string, in both modes.
        QCOMPARE(escolhido, aceitar ? existente : QString());
        QCOMPARE(titulo, salvar ? QStringLiteral("Salvar projeto como") : QStringLiteral("Abrir projeto"));
        QCOMPARE(diretorio, QDir(pasta.path()).absolutePath());
        QCOMPARE(filtros, QStringList{QStringLiteral("Projeto Corvandale (*.cvdl)")});
        QCOMPARE(modoSalvar, salvar);
        // The overwrite option is set only when saving, where confirmarSubstituicao provides the
        // question instead.
        QCOMPARE(semConfirmacao, salvar);
        QVERIFY(!outraCaixa);
    }
};

// The macro creates the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstDialogosProjeto)
#include "tst_dialogos_projeto.moc"
