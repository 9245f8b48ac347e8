/*
 * Rebuilds a project's base folder list for this computer and carries clip paths over to wherever
 * a folder was found. Each saved entry becomes a pair of stored path and resolved path; the pairs
 * are then matched against the clips in the track grid, so the grid must already hold its clips
 * when resolverPastasBase runs. The explorer is handed the folders only at the end, once the clips
 * are done. Path matching works on cleaned text with "/", and caixaCaminhos() decides whether
 * upper and lower case count.
 */
#include "project/PastasBaseProjeto.h"

#include "panels/explorer/Explorer.h"
#include "panels/model/PapeisClipe.h"
#include "platform/CaixaCaminhos.h"
#include "platform/CaminhoArmazenado.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {

// "\" vira "/" mesmo no Linux: os projetos gravados no Windows guardam as duas formas.
QString comBarras(QString caminho)
{
    return caminho.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Slashes are swapped before cleaning, because on Linux cleanPath sees "\" as an ordinary
// character. "D:\Show\audio\" becomes "D:/Show/audio".
QString limpo(const QString& caminho)
{
    return QDir::cleanPath(comBarras(caminho));
}

// Um caminho do Windows ("D:/Show") não é pasta daqui, nem relativo à pasta corrente.
bool pastaExiste(const QString& caminho)
{
    const QFileInfo info(caminho);
    return info.isAbsolute() && info.isDir();
}

// Returns true only for the "Localizar pasta..." button. "Manter ausente" is both the default
// button and the one with the reject role, so Enter or Esc leaves the folder absent.
bool perguntarLocalizar(QWidget* pai, const QString& pastaNativa)
{
    QMessageBox caixa(QMessageBox::Warning, QStringLiteral("Pasta-base não encontrada"),
                      QStringLiteral("Esta pasta do projeto não está disponível:\n%1\n\n"
                                     "Você pode indicar sua localização neste computador.")
                          .arg(pastaNativa),
                      QMessageBox::NoButton, pai);
    QPushButton* localizar = caixa.addButton(QStringLiteral("Localizar pasta..."), QMessageBox::ActionRole);
    QPushButton* manter = caixa.addButton(QStringLiteral("Manter ausente"), QMessageBox::RejectRole);
    caixa.setDefaultButton(manter);
    caixa.exec();
    return caixa.clickedButton() == localizar;
}

QString escolherPasta(QWidget* pai, const QString& inicio)
{
    return QFileDialog::getExistingDirectory(pai, QStringLiteral("Localizar pasta-base"), inicio,
                                             QFileDialog::ShowDirsOnly);
}

struct PastaResolvida {
    // Absolute, cleaned path as the project file knows it; clip paths are compared with this one.
    QString guardada;
    // Where the folder is now; equal to guardada when nothing else was found or chosen.
    QString resolvida;
};

} // namespace

bool caminhoRelativoSeguro(const QString& caminho)
{
    // The slash in "../" matters: a folder named "..takes" is still a valid relative path, while
    // "../takes" leaves the base.
    return !caminhoArmazenadoAbsoluto(caminho) && caminho != QLatin1String("..")
        && !caminho.startsWith(QLatin1String("../"));
}

QString caminhoRelativoEntre(const QString& base, const QString& caminho)
{
    const QString b = limpo(base);
    const QString c = limpo(caminho);
    // Uma raiz "/" contra "D:/...": nada em comum, e o caminho absoluto é recusado.
    if (b.startsWith(QLatin1Char('/')) != c.startsWith(QLatin1Char('/')))
        return c;
    // Splitting into segments keeps "/media/Show2" from counting as being inside "/media/Show",
    // which a plain prefix test would accept.
    const QStringList partesBase = b.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList partes = c.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype comum = 0;
    while (comum < partesBase.size() && comum < partes.size()
           && partesBase.at(comum).compare(partes.at(comum), caixaCaminhos()) == 0)
        ++comum;
    // One ".." for each base segment left over, then the rest of the path in its own spelling.
    // From "/media/show/audio" to "/media/show/video/a.mp4" two segments are shared, giving
    // "../video/a.mp4".
    QStringList relativo;
    for (qsizetype i = comum; i < partesBase.size(); ++i)
        relativo.append(QStringLiteral(".."));
    relativo.append(partes.mid(comum));
    return relativo.isEmpty() ? QStringLiteral(".") : relativo.join(QLatin1Char('/'));
}

void resolverPastasBase(Explorer* explorer, QTableWidget* tabelaTracks, const QJsonObject& pastas,
                        const QString& caminhoProjeto, const PerguntasPastaBase& perguntas)
{
    Q_ASSERT(explorer);
    const QJsonArray entradas = pastas.value(QLatin1String("pastasBase")).toArray();
    if (entradas.isEmpty())
        return;

    const QString pastaProjeto = QDir::cleanPath(QFileInfo(caminhoProjeto).absolutePath());
    QWidget* janela = explorer->window();
    QStringList lista = explorer->pastasBase();
    const QString atual = explorer->pastaBaseSelecionada();
    QString selecionada = pastas.value(QLatin1String("selecionada")).toString();
    // Copied before the loop, since selecionada may be overwritten there while later entries must
    // still be compared with the saved value.
    const QString selecionadaLimpa = limpo(selecionada);

    QList<PastaResolvida> pares;
    for (const QJsonValue& entrada : entradas) {
        const QJsonObject objeto = entrada.toObject();
        // An entry can be an object with "caminho" or just a string. For a string, objeto is
        // empty, so no relative form is tried below.
        const QJsonValue valorCaminho = entrada.isObject() ? objeto.value(QLatin1String("caminho")) : entrada;
        if (!valorCaminho.isString() || valorCaminho.toString().trimmed().isEmpty())
            continue;

        QString caminho = limpo(valorCaminho.toString());
        // Um "D:/Show" gravado no Windows é absoluto: nunca vira pasta do projeto.
        if (!caminhoArmazenadoAbsoluto(caminho))
            caminho = QDir::cleanPath(pastaProjeto + QLatin1Char('/') + caminho);

        QString resolvida = caminho;
        // The relative form wins over the stored path whenever its folder exists, even if the
        // stored one exists too. With the project in "/home/show" and "audio" as the relative
        // form, "/home/show/audio" is used.
        const QString relativo = comBarras(objeto.value(QLatin1String("relativoAoProjeto")).toString());
        if (!relativo.isEmpty() && caminhoRelativoSeguro(QDir::cleanPath(relativo))) {
            const QString candidata = QDir::cleanPath(pastaProjeto + QLatin1Char('/') + relativo);
            if (pastaExiste(candidata))
                resolvida = candidata;
        }

        // Here resolvida is still the stored path. Declining the question or cancelling the folder
        // choice keeps it, so the absent folder stays in the list.
        if (!pastaExiste(resolvida)) {
            const bool localizar = perguntas.localizar
                ? perguntas.localizar(janela, QDir::toNativeSeparators(caminho))
                : perguntarLocalizar(janela, QDir::toNativeSeparators(caminho));
            if (localizar) {
                const QString escolhida = perguntas.escolherPasta ? perguntas.escolherPasta(janela, pastaProjeto)
                                                                  : escolherPasta(janela, pastaProjeto);
                if (!escolhida.isEmpty())
                    resolvida = limpo(escolhida);
            }
        }

        lista.append(resolvida);
        // No Linux a caixa conta: /media/Show e /media/show são pastas diferentes.
        if (caminho.compare(selecionadaLimpa, caixaCaminhos()) == 0)
            selecionada = resolvida;
        // Folders that did not move are paired as well; the clip loop needs them to claim their
        // own clips.
        pares.append({caminho, resolvida});
    }

    // A pasta aninhada antes da que a contém.
    std::stable_sort(pares.begin(), pares.end(), [](const PastaResolvida& a, const PastaResolvida& b) {
        // Longer stored paths come first, so "D:/Show/audio" is tried before "D:/Show"; equal
        // lengths keep the file's order.
        return a.guardada.size() > b.guardada.size();
    });

    if (tabelaTracks) {
        for (int linha = 0; linha < tabelaTracks->rowCount(); ++linha) {
            for (int coluna = 0; coluna < tabelaTracks->columnCount(); ++coluna) {
                QTableWidgetItem* clipe = tabelaTracks->item(linha, coluna);
                const QString caminhoClipe = PapeisClipe::lerCaminho(clipe);
                if (caminhoClipe.isEmpty())
                    continue;
                // The first pair containing the clip settles it, even when that folder did not
                // move; otherwise a clip in an unmoved nested folder would be dragged along with
                // its parent.
                for (const PastaResolvida& par : std::as_const(pares)) {
                    const QString relativo = caminhoRelativoEntre(par.guardada, caminhoClipe);
                    if (!caminhoRelativoSeguro(relativo))
                        continue;
                    if (par.guardada.compare(par.resolvida, caixaCaminhos()) != 0) {
                        // With "D:/Show" found at "/media/Show", the clip "D:/Show/a/b.wav" has
                        // the relative path "a/b.wav" and becomes "/media/Show/a/b.wav". Role,
                        // text and tooltip change together so that they describe the same file.
                        const QString novo = QDir::cleanPath(par.resolvida + QLatin1Char('/') + relativo);
                        clipe->setData(PapeisClipe::Caminho, novo);
                        clipe->setText(QFileInfo(novo).fileName());
                        clipe->setToolTip(QDir::toNativeSeparators(novo));
                    }
                    break;
                }
            }
        }
    }

    // A folder already selected in the explorer takes precedence over the project's saved
    // selection.
    explorer->definirPastasBase(lista, atual.isEmpty() ? selecionada : atual);
}
