/*
 * Finds songs in the set list table by name and moves the table's own selection to them. Each
 * change in the field, and each press of a step button, goes through atualizarBusca, which folds
 * the terms, collects the matching rows again and picks one. No result list is kept between calls:
 * the position comes from the table's current row, so edits to the table or a click on another row
 * are taken into account at the next step.
 */
#include "app/DialogoBuscaMusica.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

QString dobrarTextoBusca(const QString& texto)
{
    // Por ponto de código: um caractere fora do plano básico vem em dois QChar.
    const QList<uint> decomposto = texto.normalized(QString::NormalizationForm_D).toUcs4();
    QList<uint> semMarcas;
    semMarcas.reserve(decomposto.size());
    for (const uint codigo : decomposto) {
        const QChar::Category categoria = QChar::category(char32_t(codigo));
        if (categoria != QChar::Mark_NonSpacing && categoria != QChar::Mark_SpacingCombining
            && categoria != QChar::Mark_Enclosing)
            semMarcas.append(codigo);
    }
    // Case folding runs after the marks are gone, and names and terms both pass through here, so a
    // plain substring test is enough to compare them.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(semMarcas.constData()), semMarcas.size())
        .toCaseFolded();
}

QStringList termosBusca(const QString& texto)
{
    QStringList termos;
    for (const QString& parte : texto.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString dobrado = dobrarTextoBusca(parte.trimmed());
        // A part made only of combining marks folds to nothing, and an empty term would match
        // every name.
        if (!dobrado.isEmpty())
            termos.append(dobrado);
    }
    return termos;
}

QList<int> linhasCorrespondentes(const QTableWidget* musicas, const QStringList& termos)
{
    QList<int> linhas;
    if (termos.isEmpty())
        return linhas;
    // The header turns the on-screen position into the logical row, so results follow the order
    // the user sees even after rows were dragged.
    const QHeaderView* vertical = musicas->verticalHeader();
    for (int visual = 0; visual < musicas->rowCount(); ++visual) {
        const int linha = vertical->logicalIndex(visual);
        const QTableWidgetItem* nome = musicas->item(linha, 0);
        if (!nome)
            continue;
        const QString dobrado = dobrarTextoBusca(nome->text());
        // Each term may sit anywhere in the name, even inside a word: "ção mar" finds "Canção do
        // Mar".
        if (std::all_of(termos.cbegin(), termos.cend(),
                        [&dobrado](const QString& termo) { return dobrado.contains(termo); }))
            linhas.append(linha);
    }
    return linhas;
}

void atualizarBusca(const ContextoBusca& contexto, int direcao)
{
    const QStringList termos = termosBusca(contexto.campo->text());
    const QList<int> linhas = linhasCorrespondentes(contexto.musicas, termos);
    const qsizetype n = linhas.size();
    contexto.anterior->setEnabled(n > 0);
    contexto.proxima->setEnabled(n > 0);
    if (n == 0) {
        contexto.resultado->setText(termos.isEmpty() ? QStringLiteral("Digite o nome da música.")
                                                     : QStringLiteral("Nenhuma música encontrada."));
        return;
    }
    qsizetype indice = 0;
    if (direcao != 0) {
        // The current row may not be a result, or may be -1 when there is none; then forward
        // starts at the first result and backward at the last.
        const qsizetype posicao = linhas.indexOf(contexto.musicas->currentRow());
        // Adding n keeps the sum from going negative. With 3 results, back from position 0 gives
        // (3 - 1 + 0) % 3 = 2, and forward from 2 gives (3 + 1 + 2) % 3 = 0.
        if (posicao >= 0)
            indice = (n + direcao + posicao) % n;
        else
            indice = direcao > 0 ? 0 : n - 1;
    }
    const int linha = linhas.at(indice);
    // This sets the current row that the next step reads back as its starting point.
    contexto.musicas->setCurrentCell(linha, 0);
    contexto.musicas->selectRow(linha);
    contexto.musicas->scrollTo(contexto.musicas->model()->index(linha, 0), QAbstractItemView::PositionAtCenter);
    contexto.resultado->setText(QStringLiteral("%1 de %2 resultados").arg(indice + 1).arg(n));
}

QDialog* criarDialogoBuscaMusica(QWidget* pai, QTableWidget* musicas)
{
    auto* dialogo = new QDialog(pai);
    dialogo->setObjectName(QStringLiteral("configuracaoCorvandale"));
    dialogo->setWindowTitle(QStringLiteral("Buscar música no Set List"));
    dialogo->resize(440, 160);

    auto* layout = new QVBoxLayout(dialogo);
    ContextoBusca contexto;
    contexto.musicas = musicas;
    contexto.campo = new QLineEdit(dialogo);
    contexto.campo->setPlaceholderText(QStringLiteral("Insira os termos"));
    contexto.campo->setClearButtonEnabled(true);
    layout->addWidget(contexto.campo);
    auto* dica = new QLabel(QStringLiteral("Separe os termos por espaços, em qualquer ordem."), dialogo);
    dica->setWordWrap(true);
    layout->addWidget(dica);
    contexto.resultado = new QLabel(dialogo);
    layout->addWidget(contexto.resultado);

    auto* botoes = new QHBoxLayout;
    contexto.anterior = new QPushButton(QStringLiteral("Anterior"), dialogo);
    // Buttons in a QDialog are auto-default, so with focus they would take Enter away from the
    // default button.
    contexto.anterior->setAutoDefault(false);
    // Padrão: Enter no campo vai ao próximo resultado.
    contexto.proxima = new QPushButton(QStringLiteral("Próxima"), dialogo);
    contexto.proxima->setDefault(true);
    auto* fechar = new QPushButton(QStringLiteral("Fechar"), dialogo);
    fechar->setAutoDefault(false);
    botoes->addWidget(contexto.anterior);
    botoes->addWidget(contexto.proxima);
    botoes->addStretch();
    botoes->addWidget(fechar);
    layout->addLayout(botoes);

    // Os tratadores levam a cópia do contexto e vivem com o diálogo.
    QObject::connect(contexto.campo, &QLineEdit::textChanged, dialogo, [contexto] { atualizarBusca(contexto, 0); });
    QObject::connect(contexto.anterior, &QPushButton::clicked, dialogo, [contexto] { atualizarBusca(contexto, -1); });
    QObject::connect(contexto.proxima, &QPushButton::clicked, dialogo, [contexto] { atualizarBusca(contexto, +1); });
    QObject::connect(fechar, &QPushButton::clicked, dialogo, &QDialog::accept);

    // Must come after the context is filled; with the field still empty it disables both step
    // buttons and shows the hint.
    atualizarBusca(contexto, 0);
    contexto.campo->setFocus();
    return dialogo;
}
