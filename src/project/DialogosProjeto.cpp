/*
 * Builds the modal boxes of the project commands and hands them out as a set of functions. Opening
 * and saving share one file picker that differs only by accept mode, and the lambdas bind its
 * title and mode. Each box lives on the stack and blocks in exec until it is answered. A dismissed
 * question comes back as the cautious answer: Cancelar, an empty path or false.
 */
#include "project/DialogosProjeto.h"

#include <QFileDialog>
#include <QPushButton>

namespace {

const QString filtroProjeto = QStringLiteral("Projeto Corvandale (*.cvdl)");

RespostaAlteracoes perguntarAlteracoes(QWidget* pai)
{
    QMessageBox caixa(QMessageBox::Warning, QStringLiteral("Alterações não salvas"),
                      QStringLiteral("O projeto tem alterações não salvas. Deseja salvá-las antes de continuar?"),
                      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, pai);
    // Only the labels change; the buttons keep their standard codes, so the switch on exec still
    // recognises them.
    caixa.button(QMessageBox::Save)->setText(QStringLiteral("Salvar"));
    caixa.button(QMessageBox::Discard)->setText(QStringLiteral("Descartar"));
    caixa.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    // Pressing Enter without reading neither saves nor discards anything.
    caixa.setDefaultButton(QMessageBox::Cancel);
    switch (caixa.exec()) {
    case QMessageBox::Save:
        return RespostaAlteracoes::Salvar;
    case QMessageBox::Discard:
        return RespostaAlteracoes::Descartar;
    default:
        return RespostaAlteracoes::Cancelar;
    }
}

QString escolherProjeto(QWidget* pai, const QString& titulo, const QString& pasta, QFileDialog::AcceptMode modo)
{
    QFileDialog dialogo(pai, titulo, pasta, filtroProjeto);
    dialogo.setAcceptMode(modo);
    if (modo == QFileDialog::AcceptOpen) {
        dialogo.setFileMode(QFileDialog::ExistingFile);
    } else {
        // A new project's name usually does not exist yet, and ExistingFile would refuse it.
        dialogo.setFileMode(QFileDialog::AnyFile);
        // Quem substitui pergunta depois, já com o ".cvdl" acrescentado.
        dialogo.setOption(QFileDialog::DontConfirmOverwrite);
    }
    // The emptiness test protects constFirst, which must not be called on an empty list.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    return dialogo.selectedFiles().constFirst();
}

bool confirmarSubstituicao(QWidget* pai)
{
    QMessageBox caixa(QMessageBox::Question, QStringLiteral("Confirmar substituição"),
                      QStringLiteral("O arquivo já existe. Deseja substituí-lo?"), QMessageBox::NoButton, pai);
    // These buttons have roles but no standard codes, so the answer is read by comparing
    // clickedButton with the pointer kept here. Closing the box cannot match it and counts as no.
    QPushButton* sim = caixa.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton* nao = caixa.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    caixa.setDefaultButton(nao);
    caixa.exec();
    return caixa.clickedButton() == sim;
}

void avisar(QWidget* pai, QMessageBox::Icon icone, const QString& titulo, const QString& texto)
{
    QMessageBox caixa(icone, titulo, texto, QMessageBox::Ok, pai);
    caixa.exec();
}

} // namespace

DialogosProjeto dialogosProjetoPadrao()
{
    DialogosProjeto dialogos;
    dialogos.perguntarAlteracoes = perguntarAlteracoes;
    dialogos.escolherProjetoAbrir = [](QWidget* pai, const QString& pasta) {
        return escolherProjeto(pai, QStringLiteral("Abrir projeto"), pasta, QFileDialog::AcceptOpen);
    };
    dialogos.escolherProjetoSalvar = [](QWidget* pai, const QString& pasta) {
        return escolherProjeto(pai, QStringLiteral("Salvar projeto como"), pasta, QFileDialog::AcceptSave);
    };
    dialogos.confirmarSubstituicao = confirmarSubstituicao;
    dialogos.avisar = avisar;
    return dialogos;
}
