// Pasta de stems na música selecionada, com o set list e o grid de verdade e WAVs
// pequenos numa pasta temporária: arquivos ligados às colunas pelo nome ou pelo
// instrumento, avisos, BPM e tom da música e o resumo do fim.
#include "JanelaArquivos.h"

#include "panels/model/PapeisLinhaMusica.h"
#include "project/CarregamentoPastaAudios.h"

#include <QFile>
#include <QTest>

namespace {

// Runs the folder load against the real set list and grid and compares what reaches the cells, the
// status callback and the dialogs. montar() builds one song with known BPM and key and starts a
// fresh Relato, criarArquivos() writes the stems, and carregar() calls the loader with callbacks
// that record instead of opening boxes. montar() has to come before carregar(), since the
// callbacks hold the Relato that is current at that moment. The matching cases are rows of one
// table, and the last test leaves the callbacks out and answers the real message boxes.
const QString semBpm = QStringLiteral(
    "BPM mantido: nenhum nome de áudio da pasta contém um número seguido de bpm (ex.: 63bpm ou 63 bpm).");
const QString abraDetalhes = QStringLiteral("Abra os detalhes para ver a lista completa de avisos.");

// O que o comando mostrou, pela ordem.
struct Relato {
    // Each entry is the text, a bar and the duration in milliseconds, as in text|8000, so one
    // comparison checks both.
    QStringList status;
    QStringList informacoes;
    QStringList perguntas;
    QList<ResumoPastaAudios> resumos;
    // What the recorded question answers. It must be set after montar(), which replaces the whole
    // object.
    bool resposta = true;
};

} // namespace

class TstPastaAudios : public TesteJanelaArquivos {
    Q_OBJECT

private slots:
    void carga_data();
    void carga();
    void semMusicaOuSemTracks();
    void respostaNao();
    void recargaGuardaVolumeEAtraso();
    void celulasDoSetList();
    void caixasDeVerdade();

private:
    QString pasta() const { return raiz->path() + QStringLiteral("/Stems"); }
    // Stops at the first file that can't be written. The mkpath() at the end also makes the folder
    // for an empty list and returns true when it already exists, so the result stands for the
    // whole setup.
    bool criarArquivos(const QStringList& nomes) const
    {
        for (const QString& nome : nomes)
            if (!criarWav(pasta() + QLatin1Char('/') + nome))
                return false;
        return QDir().mkpath(pasta());
    }
    // Colunas "Nome" (áudio) ou "Nome|tipo", numa música, com BPM "99" e tom "X".
    void montar(const QStringList& colunas)
    {
        // A new object rather than a cleared one: callbacks from an earlier carregar() keep their
        // own shared pointer and can't write into this case.
        relato = std::make_shared<Relato>();
        QList<QTableWidgetItem*> cabecalhos;
        for (const QString& coluna : colunas) {
            // Baixo|midi gives a midi column. Plain Baixo has no second part, so value() falls
            // back to audio without an index error.
            const QStringList partes = coluna.split(QLatin1Char('|'));
            cabecalhos << cabecalho(partes.at(0), partes.value(1, QStringLiteral("audio")));
        }
        janela->montarGrid(cabecalhos, 1);
        // The reference BPM sits in the first cell, apart from the visible text of column 2, so
        // the tests can tell which of the two a load changed.
        janela->setList->item(0, 0)->setData(PapeisLinhaMusica::BpmOriginal, 99.0);
        janela->setList->setItem(0, 2, new QTableWidgetItem(QStringLiteral("99")));
        janela->setList->setItem(0, 3, new QTableWidgetItem(QStringLiteral("X")));
        // The loader works on the current song. Without this line it would stop at the message
        // checked in semMusicaOuSemTracks().
        janela->setList->setCurrentCell(0, 0);
    }
    void carregar()
    {
        DialogosPastaAudios dialogos;
        dialogos.informar = [r = relato](QWidget* pai, const QString& titulo, const QString& texto) {
            r->informacoes << titulo + QLatin1Char('|') + texto;
            Q_UNUSED(pai);
        };
        dialogos.perguntar = [r = relato](QWidget*, const QString& titulo, const QString& texto) {
            r->perguntas << titulo + QLatin1Char('|') + texto;
            return r->resposta;
        };
        dialogos.resumir = [r = relato](QWidget*, const ResumoPastaAudios& resumo) { r->resumos << resumo; };
        carregarPastaAudios(&janela->janela, janela->setList, janela->grid, pasta(),
                            [r = relato](const QString& texto, int ms) {
                                r->status << QStringLiteral("%1|%2").arg(texto).arg(ms);
                            },
                            dialogos);
    }
    QString caminhoClipe(int coluna) const { return PapeisClipe::lerCaminho(janela->grid->item(0, coluna)); }

    // Um por caso: montar() o renova.
    std::shared_ptr<Relato> relato = std::make_shared<Relato>();
};

// Each row gives the columns, the files, the file expected in each column and the song's BPM and
// key afterwards. montar() starts these at 99 and X, so finding them again means nothing was
// written. avisos lists the exact lines in order, and an empty list means that no summary may
// appear.
void TstPastaAudios::carga_data()
{
    QTest::addColumn<QStringList>("colunas");
    QTest::addColumn<QStringList>("arquivos");
    QTest::addColumn<QStringList>("colocados"); // nome do arquivo por coluna, "" sem arquivo
    QTest::addColumn<int>("carregados");
    QTest::addColumn<QStringList>("avisos");
    QTest::addColumn<QString>("bpm");
    QTest::addColumn<QString>("tom");
    QTest::addColumn<QString>("informativo");
    QTest::addColumn<bool>("iconeAviso");

    QTest::newRow("nomes iguais")
        << QStringList{"Baixo", "Bateria", "Guia"} << QStringList{"Baixo.wav", "Bateria.wav", "Guia.mp3"}
        << QStringList{"Baixo.wav", "Bateria.wav", "Guia.mp3"} << 3 << QStringList{semBpm} << "99" << "X"
        << abraDetalhes << false;
    QTest::newRow("numeradas pelo instrumento")
        << QStringList{"Guitarra 1", "Guitarra 2"} << QStringList{"GTR1.wav", "GTR2.wav"}
        << QStringList{"GTR1.wav", "GTR2.wav"} << 2 << QStringList{semBpm} << "99" << "X" << abraDetalhes << false;
    // Guitarra.wav has no number and fits both numbered columns equally, so it goes in neither and
    // the warning names both candidates.
    QTest::newRow("sem número empata entre as numeradas")
        << QStringList{"Guitarra 1", "Guitarra 2"} << QStringList{"Guitarra.wav"} << QStringList{"", ""} << 0
        << QStringList{"Guitarra.wav — mais de uma track possível: Guitarra 1, Guitarra 2.", semBpm} << "99" << "X"
        << abraDetalhes << false;
    // Vocal.wav matches the header by name and Vox.wav just by instrument. The name match takes
    // the column, and the other file gets a warning although the column is filled.
    QTest::newRow("o nome igual vence o instrumento")
        << QStringList{"Vocal"} << QStringList{"Vocal.wav", "Vox.wav"} << QStringList{"Vocal.wav"} << 1
        << QStringList{"Vox.wav — outros arquivos correspondem à mesma track.", semBpm} << "99" << "X"
        << abraDetalhes << false;
    QTest::newRow("empate na mesma coluna não põe nenhum")
        << QStringList{"Vocal"} << QStringList{"Vox.wav", "Voz.wav"} << QStringList{""} << 0
        << QStringList{"Vox.wav — outros arquivos correspondem à mesma track.",
                       "Voz.wav — outros arquivos correspondem à mesma track.", semBpm}
        << "99" << "X" << abraDetalhes << false;
    QTest::newRow("voz guia pelo nome e guia pelo instrumento")
        << QStringList{"Voz Guia"} << QStringList{"Guia.wav", "voz guia.wav"} << QStringList{"voz guia.wav"} << 1
        << QStringList{"Guia.wav — outros arquivos correspondem à mesma track.", semBpm} << "99" << "X"
        << abraDetalhes << false;
    // 120bpm and 120 BPM read as the same value, so the song's text goes from 99 to 120. A missing
    // key raises no warning, and with both files placed there is nothing left to report.
    QTest::newRow("mesmo BPM em todos, sem resumo")
        << QStringList{"Bass", "Drums"} << QStringList{"Bass 120bpm.wav", "Drums 120 BPM.wav"}
        << QStringList{"Bass 120bpm.wav", "Drums 120 BPM.wav"} << 2 << QStringList{} << "120" << "X" << ""
        << false;
    // Two files say 120 and one says 121: the BPM stays at 99 and each distinct value is listed
    // once. The conflict also puts a text before the usual details hint and turns the warning icon
    // on.
    QTest::newRow("BPMs diferentes")
        << QStringList{"Bass", "Drums", "Keys"} << QStringList{"Bass 120bpm.wav", "Drums 120 BPM.wav", "Keys 121bpm.wav"}
        << QStringList{"Bass 120bpm.wav", "Drums 120 BPM.wav", "Keys 121bpm.wav"} << 3
        << QStringList{"Os áudios carregados têm BPMs ou tons diferentes; confira os valores da música manualmente.",
                       "BPM mantido: foram encontrados valores diferentes na pasta: 120, 121."}
        << "99" << "X"
        << "Atenção: foram encontrados BPMs diferentes na pasta: 120, 121.\nO BPM da música foi mantido. "
           "Confira e ajuste manualmente.\n\n" + abraDetalhes
        << true;
    QTest::newRow("tom entre parênteses")
        << QStringList{"Baixo"} << QStringList{"Baixo (Em).wav"} << QStringList{"Baixo (Em).wav"} << 1
        << QStringList{semBpm} << "99" << "Em" << abraDetalhes << false;
    // BPM and key are settled apart: both files agree on 90, which is written, while Em and G
    // conflict and leave X in place.
    QTest::newRow("tons diferentes")
        << QStringList{"Baixo", "Guia"} << QStringList{"Baixo (Em) 90bpm.wav", "Guia (G) 90bpm.wav"}
        << QStringList{"Baixo (Em) 90bpm.wav", "Guia (G) 90bpm.wav"} << 2
        << QStringList{"Os áudios carregados têm BPMs ou tons diferentes; confira os valores da música manualmente."}
        << "90" << "X" << "Foram encontrados tons diferentes: Em, G.\nO tom da música foi mantido.\n\n" + abraDetalhes
        << true;
    // The first five headers match a file by name but are not audio columns, so they stay empty.
    // Baixo.wav has a single candidate left, and Guia.wav has none.
    QTest::newRow("só colunas de áudio recebem arquivos")
        << QStringList{"Baixo|midi", "Guia|cue", "Baixo|partitura", "Baixo|video", "Baixo|grupo", "Baixo"}
        << QStringList{"Baixo.wav", "Guia.wav"} << QStringList{"", "", "", "", "", "Baixo.wav"} << 1
        << QStringList{"Guia.wav — nenhuma track correspondente.", semBpm} << "99" << "X" << abraDetalhes << false;
    // Of the four files just baixo.WAV counts. The candidates for Bateria sit in a subfolder, have
    // another extension or start with a dot, and none of them is reported as unmatched.
    QTest::newRow("extensão em maiúsculas, subpastas e outros arquivos fora")
        << QStringList{"Baixo", "Bateria"} << QStringList{"baixo.WAV", "sub/Bateria.wav", "Bateria.txt", ".Bateria.wav"}
        << QStringList{"baixo.WAV", ""} << 1 << QStringList{semBpm} << "99" << "X" << abraDetalhes << false;
}

// Loads one row and checks the question, the cells, the status text, the song's BPM and key and
// the summary. The number of audio files is derived from the row, so a new row states just how
// many were loaded.
void TstPastaAudios::carga()
{
    QFETCH(QStringList, colunas);
    QFETCH(QStringList, arquivos);
    QFETCH(QStringList, colocados);
    QFETCH(int, carregados);
    QFETCH(QStringList, avisos);
    QFETCH(QString, bpm);
    QFETCH(QString, tom);
    QFETCH(QString, informativo);
    QFETCH(bool, iconeAviso);

    QVERIFY(criarArquivos(arquivos));
    montar(colunas);
    carregar();

    // Counts the names the loader is expected to see: no slash, no leading dot, and .wav in any
    // mix of case or .mp3 in lower case. For the last row this gives 1 of 4, which must match the
    // number in the question.
    const qsizetype audios = std::count_if(arquivos.cbegin(), arquivos.cend(), [](const QString& nome) {
        return !nome.contains(QLatin1Char('/')) && !nome.startsWith(QLatin1Char('.'))
            && (nome.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) || nome.endsWith(QLatin1String(".mp3")));
    });
    QCOMPARE(relato->perguntas,
             QStringList{QStringLiteral("Carregar áudios da pasta|Carregar os %1 áudios desta pasta nas tracks da "
                                        "música selecionada?\n\nOs arquivos serão associados pelo nome. Áudios nas "
                                        "tracks correspondentes serão substituídos. Subpastas não serão incluídas.")
                             .arg(audios)});
    for (int coluna = 0; coluna < colunas.size(); ++coluna) {
        const QString nome = colocados.at(coluna);
        const QTableWidgetItem* item = janela->grid->item(0, coluna);
        const QString esperado = nome.isEmpty() ? QString() : QDir::cleanPath(pasta() + QLatin1Char('/') + nome);
        QCOMPARE(caminhoClipe(coluna), esperado);
        if (!nome.isEmpty()) {
            QCOMPARE(item->text(), nome);
            QCOMPARE(item->toolTip(), QDir::toNativeSeparators(esperado));
        }
    }
    // Unmatched and tied files count alike: the second number is the audio count minus the loaded
    // ones, so 2 - 1 = 1 for Vocal.wav and Vox.wav.
    const QString status = QStringLiteral("%1 áudio(s) carregado(s); %2 não associado(s).")
                               .arg(carregados)
                               .arg(audios - carregados);
    QCOMPARE(relato->status, QStringList{status + QStringLiteral("|8000")});
    QCOMPARE(janela->setList->item(0, 2)->text(), bpm);
    QCOMPARE(janela->setList->item(0, 3)->text(), tom);
    // Só o texto da célula: o BPM de referência da música fica.
    QCOMPARE(PapeisLinhaMusica::lerBpmOriginal(janela->setList->item(0, 0)), 99.0);

    if (avisos.isEmpty()) {
        QVERIFY(relato->resumos.isEmpty());
        return;
    }
    QCOMPARE(relato->resumos.size(), 1);
    const ResumoPastaAudios& resumo = relato->resumos.constFirst();
    QCOMPARE(resumo.titulo, QStringLiteral("Carregamento da pasta"));
    QCOMPARE(resumo.texto, status);
    QCOMPARE(resumo.informativo, informativo);
    QCOMPARE(resumo.detalhes, avisos.join(QLatin1Char('\n')));
    QCOMPARE(resumo.aviso, iconeAviso);
}

// Covers the ways a load can end before the question. A missing song or missing tracks gives a
// status message, while a folder without audio gives an information box and no status.
void TstPastaAudios::semMusicaOuSemTracks()
{
    const QString mensagem =
        QStringLiteral("Selecione uma música e crie as tracks antes de carregar a pasta.|5000");
    QVERIFY(criarArquivos({"Baixo.wav"}));
    montar({"Baixo"});
    janela->setList->setCurrentCell(-1, -1);
    carregar();
    QCOMPARE(relato->status, QStringList{mensagem});

    // Música sem linha no grid.
    janela->musicas->criarLinhaMusica(1);
    janela->setList->setCurrentCell(1, 0);
    carregar();
    // Grid sem colunas.
    janela->setList->setCurrentCell(0, 0);
    janela->grid->setColumnCount(0);
    carregar();
    // The list has grown since the first check, so three equal entries prove that each of the
    // three calls reported once.
    QCOMPARE(relato->status, (QStringList{mensagem, mensagem, mensagem}));
    QVERIFY(relato->perguntas.isEmpty());

    // Pasta sem WAV nem MP3 (nem a pasta existe).
    relato->status.clear();
    montar({"Baixo"});
    QVERIFY(QDir(pasta()).removeRecursively());
    carregar();
    QCOMPARE(relato->informacoes,
             QStringList{QStringLiteral("Carregar pasta|Esta pasta não contém arquivos WAV ou MP3.")});
    QVERIFY(relato->status.isEmpty());
    QVERIFY(relato->perguntas.isEmpty());
}

// The file name carries 120bpm and fits the column, so accepting would change both the cell and
// the 99. Finding them unchanged proves that a negative answer stops the load before any write.
void TstPastaAudios::respostaNao()
{
    QVERIFY(criarArquivos({"Baixo 120bpm.wav"}));
    montar({"Baixo"});
    relato->resposta = false;
    carregar();
    QCOMPARE(relato->perguntas.size(), 1);
    QVERIFY(caminhoClipe(0).isEmpty());
    QCOMPARE(janela->setList->item(0, 2)->text(), QStringLiteral("99"));
    QVERIFY(relato->status.isEmpty());
    QVERIFY(relato->resumos.isEmpty());
}

// Loads the same folder twice to separate what belongs to the file from what belongs to the cell.
// Volume and delay survive when the path is the same and return to 0 when another file takes the
// cell, while the cue text stays even then.
void TstPastaAudios::recargaGuardaVolumeEAtraso()
{
    QVERIFY(criarArquivos({"Baixo.wav", "Guia.wav"}));
    montar({"Baixo", "Guia"});
    // Coloured before the load, because the cell is expected to take its background from the
    // header, with white text on top of it.
    janela->grid->horizontalHeaderItem(1)->setBackground(QColor(40, 40, 120));
    carregar();
    for (int coluna = 0; coluna < 2; ++coluna) {
        QTableWidgetItem* item = janela->grid->item(0, coluna);
        item->setData(PapeisClipe::VolumeClipe, -55);
        item->setData(PapeisClipe::AtrasoMs, 120);
        item->setData(PapeisClipe::TextoCue, QStringLiteral("fica"));
    }
    QCOMPARE(janela->grid->item(0, 1)->background().color(), QColor(40, 40, 120));
    QCOMPARE(janela->grid->item(0, 1)->foreground().color(), QColor(Qt::white));

    // A mesma pasta de novo, com a guia trocada por outro arquivo.
    QVERIFY(QFile::rename(pasta() + QStringLiteral("/Guia.wav"), pasta() + QStringLiteral("/Guia 2.wav")));
    carregar();
    const QTableWidgetItem* baixo = janela->grid->item(0, 0);
    const QTableWidgetItem* guia = janela->grid->item(0, 1);
    QCOMPARE(PapeisClipe::lerVolumeClipe(baixo), -55);
    QCOMPARE(PapeisClipe::lerAtrasoMs(baixo), 120);
    QCOMPARE(caminhoClipe(1), pasta() + QStringLiteral("/Guia 2.wav"));
    QCOMPARE(PapeisClipe::lerVolumeClipe(guia), 0);
    QCOMPARE(PapeisClipe::lerAtrasoMs(guia), 0);
    QCOMPARE(PapeisClipe::lerTextoCue(guia), QStringLiteral("fica"));
    QCOMPARE(guia->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
}

// Checks the cells the load has to create: with columns 2 and 3 missing, the new items must take
// the colours of the song's first cell and be centred.
void TstPastaAudios::celulasDoSetList()
{
    QVERIFY(criarArquivos({"Baixo (F#m) 96bpm.wav"}));
    montar({"Baixo"});
    QTableWidgetItem* primeira = janela->setList->item(0, 0);
    primeira->setBackground(QColor(200, 30, 30));
    primeira->setForeground(QColor(Qt::white));
    // takeItem() hands over ownership, so the item is deleted here. After this item(0, 2) is null,
    // and the loader finds no cell to write into.
    delete janela->setList->takeItem(0, 2);
    delete janela->setList->takeItem(0, 3);
    carregar();
    for (int coluna : {2, 3}) {
        const QTableWidgetItem* item = janela->setList->item(0, coluna);
        QVERIFY(item);
        QCOMPARE(item->background().color(), QColor(200, 30, 30));
        QCOMPARE(item->foreground().color(), QColor(Qt::white));
        QCOMPARE(item->textAlignment(), int(Qt::AlignCenter));
    }
    QCOMPARE(janela->setList->item(0, 2)->text(), QStringLiteral("96"));
    QCOMPARE(janela->setList->item(0, 3)->text(), QStringLiteral("F#m"));
    QCOMPARE(PapeisLinhaMusica::lerBpmOriginal(primeira), 99.0);
}

// As três caixas de verdade, paridas na janela: a pergunta com "Não" de padrão, o
// resumo com o ícone de aviso e os detalhes, e a pasta sem áudios.
void TstPastaAudios::caixasDeVerdade()
{
    QVERIFY(criarArquivos({"Baixo 120bpm.wav", "Guia 121bpm.wav"}));
    montar({"Baixo", "Guia"});
    QWidget* pai = &janela->janela;
    QStringList vistas;
    // Packs title, text, buttons and icon into one string. A wrong parent adds 100 to the icon
    // number, far above any icon value, so the same comparison also fails on the parent.
    const auto descrever = [pai](const QMessageBox* caixa) {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(caixa->windowTitle(), caixa->text(), textosBotoes(caixa).join(QLatin1Char(',')))
            .arg(int(caixa->icon()) + (caixa->parentWidget() == pai ? 0 : 100));
    };

    // Enter aceita o botão padrão, que é "Não": nada muda (um resumo seria a prova do contrário).
    aoAbrirCaixa(this, QStringLiteral("Carregar áudios da pasta"), [&](QMessageBox* caixa) {
        vistas << descrever(caixa);
        QTest::keyClick(caixa, Qt::Key_Return);
    });
    // Not expected to fire. If the default were Yes, this would close the summary, which would
    // otherwise block the test, and leave a second entry in vistas.
    QPointer<QTimer> resumoIndevido = aoAbrirCaixa(this, QStringLiteral("Carregamento da pasta"), [&](QMessageBox* caixa) {
        vistas << descrever(caixa);
        caixa->button(QMessageBox::Ok)->click();
    });
    // Without the last argument the loader uses its own message boxes. The call blocks until they
    // are closed, so the handlers have to be registered first.
    carregarPastaAudios(pai, janela->setList, janela->grid, pasta(), [](const QString&, int) {});
    // The pending watcher would otherwise answer the summary of the next step and add an entry of
    // its own. If the timer is already gone the QPointer is null, and deleting null does nothing.
    delete resumoIndevido.data();
    const QString pergunta = QStringLiteral(
        "Carregar áudios da pasta|Carregar os 2 áudios desta pasta nas tracks da música selecionada?\n\nOs "
        "arquivos serão associados pelo nome. Áudios nas tracks correspondentes serão substituídos. Subpastas não "
        "serão incluídas.|Não,Sim|%1")
                                 .arg(int(QMessageBox::Question));
    QCOMPARE(vistas, QStringList{pergunta});
    QVERIFY(caminhoClipe(0).isEmpty());

    // "Sim": os dois entram e o resumo avisa dos BPMs diferentes.
    vistas.clear();
    QString informativo;
    QString detalhes;
    aoAbrirCaixa(this, QStringLiteral("Carregar áudios da pasta"), [&](QMessageBox* caixa) {
        vistas << descrever(caixa);
        caixa->button(QMessageBox::Yes)->click();
    });
    aoAbrirCaixa(this, QStringLiteral("Carregamento da pasta"), [&](QMessageBox* caixa) {
        vistas << descrever(caixa);
        informativo = caixa->informativeText();
        detalhes = caixa->detailedText();
        caixa->button(QMessageBox::Ok)->click();
    });
    carregarPastaAudios(pai, janela->setList, janela->grid, pasta(), [](const QString&, int) {});
    QCOMPARE(vistas.size(), 2);
    QCOMPARE(vistas.at(0), pergunta);
    // The start and the end are compared separately, which leaves out the button texts between
    // them.
    QVERIFY2(vistas.at(1).startsWith(QStringLiteral(
                 "Carregamento da pasta|2 áudio(s) carregado(s); 0 não associado(s).|")),
             qPrintable(vistas.at(1)));
    QVERIFY2(vistas.at(1).endsWith(QStringLiteral("|%1").arg(int(QMessageBox::Warning))), qPrintable(vistas.at(1)));
    QCOMPARE(informativo, QStringLiteral("Atenção: foram encontrados BPMs diferentes na pasta: 120, 121.\nO BPM da "
                                         "música foi mantido. Confira e ajuste manualmente.\n\n")
                              + abraDetalhes);
    QCOMPARE(detalhes,
             QStringLiteral("Os áudios carregados têm BPMs ou tons diferentes; confira os valores da música "
                            "manualmente.\nBPM mantido: foram encontrados valores diferentes na pasta: 120, 121."));
    QCOMPARE(caminhoClipe(0), pasta() + QStringLiteral("/Baixo 120bpm.wav"));
    QCOMPARE(caminhoClipe(1), pasta() + QStringLiteral("/Guia 121bpm.wav"));

    // Uma pasta só com uma subpasta e um texto.
    vistas.clear();
    QVERIFY(QDir(pasta()).removeRecursively());
    QVERIFY(QDir().mkpath(pasta() + QStringLiteral("/sub")));
    QFile leiame(pasta() + QStringLiteral("/readme.txt"));
    QVERIFY(leiame.open(QIODevice::WriteOnly));
    leiame.close();
    // Just the information box is expected. A question would find no handler here, and the call
    // would wait on it.
    aoAbrirCaixa(this, QStringLiteral("Carregar pasta"), [&](QMessageBox* caixa) {
        vistas << descrever(caixa);
        caixa->button(QMessageBox::Ok)->click();
    });
    carregarPastaAudios(pai, janela->setList, janela->grid, pasta(), [](const QString&, int) {});
    QCOMPARE(vistas.size(), 1);
    QVERIFY2(vistas.at(0).startsWith(QStringLiteral("Carregar pasta|Esta pasta não contém arquivos WAV ou MP3.|")),
             qPrintable(vistas.at(0)));
    QVERIFY2(vistas.at(0).endsWith(QStringLiteral("|%1").arg(int(QMessageBox::Information))), qPrintable(vistas.at(0)));
}

QTEST_MAIN(TstPastaAudios)
#include "tst_pasta_audios.moc"
