/*
 * Supplies the real message boxes and file choosers behind the replaceable functions used to
 * export and import a song. Each one blocks in a modal loop on the given parent and turns the
 * user's answer into a plain value. Cancelling therefore comes back as a value too: Cancelar,
 * false or an empty path, depending on the question.
 */
#include "app/DialogosPacotes.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString filtroPacote = QStringLiteral("Música Corvandale (*.cvdlm)");

DialogosPacotes::TipoExportacao perguntarTipoExportacao(QWidget* pai)
{
    QMessageBox caixa(pai);
    caixa.setWindowTitle(QStringLiteral("Exportar música"));
    caixa.setText(QStringLiteral("Como deseja exportar a música?"));
    caixa.setInformativeText(QStringLiteral(
        "Somente dados mantém os caminhos originais. Música completa inclui os arquivos de mídia e os dados de CUE."));
    // The box owns both buttons. The pointers serve only to recognise which was clicked, and must
    // be compared before the box goes out of scope.
    const QAbstractButton* dados = caixa.addButton(QStringLiteral("Somente dados da Música"), QMessageBox::AcceptRole);
    const QAbstractButton* completa
        = caixa.addButton(QStringLiteral("Música completa com Stems"), QMessageBox::AcceptRole);
    caixa.addButton(QMessageBox::Cancel);
    caixa.exec();
    // Fechar pelo Esc ou pela moldura também cai aqui: nenhum dos dois botões.
    if (caixa.clickedButton() == completa)
        return DialogosPacotes::TipoExportacao::Completa;
    if (caixa.clickedButton() == dados)
        return DialogosPacotes::TipoExportacao::SomenteDados;
    return DialogosPacotes::TipoExportacao::Cancelar;
}

} // namespace

DialogosPacotes dialogosPacotesPadrao()
{
    // perguntasImportacao keeps its default value here, since its empty functions already stand
    // for the real boxes.
    DialogosPacotes dialogos;
    dialogos.tipoExportacao = perguntarTipoExportacao;
    dialogos.caminhoExportacao = [](QWidget* pai, const QString& proposta) {
        return QFileDialog::getSaveFileName(pai, QStringLiteral("Exportar música"), proposta, filtroPacote);
    };
    dialogos.substituirExportada = [](QWidget* pai, const QString& caminho) {
        // Only Yes gives true; any other way of closing the box counts as a refusal to replace the
        // file.
        return QMessageBox::question(pai, QStringLiteral("Substituir música exportada"),
                                     QStringLiteral("O arquivo já existe. Deseja substituí-lo?\n") + caminho,
                                     QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    dialogos.caminhoImportacao = [](QWidget* pai, const QString& inicio) {
        return QFileDialog::getOpenFileName(pai, QStringLiteral("Importar música"), inicio, filtroPacote);
    };
    dialogos.avisar = [](QWidget* pai, const QString& titulo, const QString& texto) {
        QMessageBox::warning(pai, titulo, texto, QMessageBox::Ok);
    };
    return dialogos;
}
