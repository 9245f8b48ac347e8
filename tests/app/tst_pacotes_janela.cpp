// Exportação e importação de uma música pela janela principal montada de verdade,
// offscreen: o menu "Arquivo", o atalho e o menu do set list chegam aos comandos;
// o nome proposto, o sufixo acrescentado e a pergunta de substituir; os avisos e a
// barra de status; a marca "configurando"; a recusa durante a reprodução e dentro
// de outro comando de arquivo. As caixas são trocadas por respostas gravadas.
#include "GravadorStatus.h"

#include "app/DialogosPacotes.h"
#include "app/MainWindow.h"
#include "midi/controle/ControleMidi.h"
#include "panels/mixer/PainelMixers.h"
#include "panels/model/PapeisClipe.h"
#include "panels/setlist/PainelMusicas.h"
#include "project/AmbientePacotes.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

using namespace AmbientePacotes;

namespace {

QTableWidget* tabela(QWidget* janela, const char* nome)
{
    return janela->findChild<QTableWidget*>(QLatin1String(nome));
}

// O que cada caixa recebeu e o que responde.
struct Caixas {
    DialogosPacotes::TipoExportacao tipo = DialogosPacotes::TipoExportacao::SomenteDados;
    QString caminhoSalvar;
    bool substituir = false;
    QString caminhoAbrir;

    int tiposPedidos = 0;
    QString propostaVista;
    QStringList substituicoesVistas;
    QString inicioAbrirVisto;
    int aberturasPedidas = 0;
    QStringList avisos;
    // Roda uma vez, dentro da primeira caixa do comando seguinte, com ele em andamento.
    std::function<void()> duranteCaixa;

    void rodarDuranteCaixa()
    {
        const std::function<void()> acao = std::exchange(duranteCaixa, nullptr);
        if (acao)
            acao();
    }

    DialogosPacotes dialogos()
    {
        DialogosPacotes d;
        d.tipoExportacao = [this](QWidget*) {
            ++tiposPedidos;
            rodarDuranteCaixa();
            return tipo;
        };
        d.caminhoExportacao = [this](QWidget*, const QString& proposta) {
            propostaVista = proposta;
            return caminhoSalvar;
        };
        d.substituirExportada = [this](QWidget*, const QString& caminho) {
            substituicoesVistas << caminho;
            return substituir;
        };
        d.caminhoImportacao = [this](QWidget*, const QString& inicio) {
            ++aberturasPedidas;
            inicioAbrirVisto = inicio;
            rodarDuranteCaixa();
            return caminhoAbrir;
        };
        d.avisar = [this](QWidget*, const QString& titulo, const QString& texto) { avisos << titulo + ": " + texto; };
        d.perguntasImportacao.novasTracks = [](QWidget*, int) { return PerguntasImportacao::NovasTracks::Criar; };
        d.perguntasImportacao.escolherDestino = [](QWidget*, const QStringList&) { return 0; };
        return d;
    }
};

} // namespace

class TstPacotesJanela : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> pasta;
    std::unique_ptr<MainWindow> janela;
    Caixas caixas;

    QString caminho(const QString& nome) const { return pasta->filePath(nome); }
    static bool& emPlay(MainWindow& j) { return j.emPlay; }
    static QString& caminhoProjeto(MainWindow& j) { return j.caminhoProjeto; }
    static ControleMidi* controle(MainWindow& j) { return j.controleMidi; }

    // Duas músicas, a primeira com um nome que leva os nove caracteres; uma coluna
    // de áudio com um arquivo de verdade, a pasta do projeto como pasta-base.
    void carregarProjeto()
    {
        QVERIFY(escrever(caminho("midia/baixo.wav"), bytesTeste(3000, 1)));
        QVERIFY(restaurarTabelas(tabela(janela.get(), "tabelaMusicas"),
                                 musicasJson({QStringLiteral("Show: <ao vivo>?"), QStringLiteral("Dois")})));
        QVERIFY(restaurarTabelas(
            tabela(janela.get(), "tabelaTracks"),
            tracksJson({{QStringLiteral("Baixo")}},
                       {QJsonArray{clipeAudio(caminho("midia/baixo.wav"))}, QJsonArray{QString()}})));
        janela->findChild<PainelMixers*>()->sincronizarComTabela(tabela(janela.get(), "tabelaTracks"));
        QVERIFY(QDir().mkpath(caminho("projeto")));
        caminhoProjeto(*janela) = caminho("projeto/show.cvdl");
        janela->findChild<Explorer*>()->definirPastasBase({caminho("projeto")}, caminho("projeto"));
        tabela(janela.get(), "tabelaMusicas")->selectRow(0);
    }

    QByteArray retratoTabelas() const
    {
        return QJsonDocument(QJsonArray{tabelaParaJson(tabela(janela.get(), "tabelaMusicas")),
                                        tabelaParaJson(tabela(janela.get(), "tabelaTracks"))})
            .toJson(QJsonDocument::Compact);
    }

private slots:
    void init()
    {
        pasta = std::make_unique<QTemporaryDir>();
        QVERIFY(pasta->isValid());
        QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale")).clear();
        caixas = Caixas();
        janela = std::make_unique<MainWindow>();
        janela->definirDialogosPacotes(caixas.dialogos());
        janela->definirInformar([this](QWidget*, const QString& titulo, const QString& texto) {
            caixas.avisos << QStringLiteral("info ") + titulo + ": " + texto;
        });
        carregarProjeto();
    }

    void cleanup()
    {
        janela.reset();
        pasta.reset();
    }

    // O menu "Arquivo", o atalho Ctrl+I na janela mostrada e os dois pedidos do set
    // list chegam aos comandos.
    void caminhosAteOsComandos()
    {
        QMenu* arquivo = nullptr;
        for (QAction* acao : janela->findChild<QMenuBar*>(QStringLiteral("menuPersonalizado"))->actions())
            if (acao->text() == QStringLiteral("Arquivo"))
                arquivo = acao->menu();
        QVERIFY(arquivo);
        QAction* importar = nullptr;
        for (QAction* acao : arquivo->actions())
            if (acao->text() == QStringLiteral("Importar música (.cvdlm)..."))
                importar = acao;
        QVERIFY(importar);
        importar->trigger();
        QCOMPARE(caixas.aberturasPedidas, 1);
        QCOMPARE(caixas.inicioAbrirVisto, caminho("projeto"));

        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
        janela->activateWindow();
        QTest::keyClick(janela->findChild<QTableWidget*>(QStringLiteral("tabelaMusicas")), Qt::Key_I,
                        Qt::ControlModifier);
        QCOMPARE(caixas.aberturasPedidas, 2);

        auto* painel = janela->findChild<PainelMusicas*>();
        emit painel->importarMusicaPressed();
        QCOMPARE(caixas.aberturasPedidas, 3);
        caixas.tipo = DialogosPacotes::TipoExportacao::Cancelar;
        emit painel->exportarMusicaPressed(1);
        QCOMPARE(caixas.tiposPedidos, 1);
        // Linha fora do set list: nada, nem a pergunta.
        emit painel->exportarMusicaPressed(2);
        emit painel->exportarMusicaPressed(-1);
        QCOMPARE(caixas.tiposPedidos, 1);
        QVERIFY(caixas.avisos.isEmpty());
    }

    // O caminho escolhido no seletor: o sufixo acrescentado quando falta, e só então
    // a pergunta de substituir o que já existe.
    void caminhoDaExportacao_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<bool>("existe");
        QTest::addColumn<bool>("substituir");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<bool>("perguntou");

        QTest::newRow("sem sufixo, novo") << "show" << false << false << "show.cvdlm" << false;
        QTest::newRow("sem sufixo, existe, Não") << "show" << true << false << "" << true;
        QTest::newRow("sem sufixo, existe, Sim") << "show" << true << true << "show.cvdlm" << true;
        QTest::newRow("sufixo em maiúsculas, existe") << "show.CVDLM" << true << false << "show.CVDLM" << false;
        QTest::newRow("outro sufixo") << "show.txt" << false << false << "show.txt.cvdlm" << false;
    }

    void caminhoDaExportacao()
    {
        QFETCH(QString, resposta);
        QFETCH(bool, existe);
        QFETCH(bool, substituir);
        QFETCH(QString, gravado);
        QFETCH(bool, perguntou);

        const QString alvo = caminho(resposta.endsWith(QStringLiteral(".CVDLM")) ? resposta
                                                                                  : resposta + QStringLiteral(".cvdlm"));
        if (existe)
            QVERIFY(escrever(alvo, "antigo"));
        caixas.caminhoSalvar = caminho(resposta);
        caixas.substituir = substituir;
        GravadorStatus status(janela->statusBar());
        janela->exportarMusica(0);

        QCOMPARE(caixas.propostaVista, caminho("projeto/Show_ _ao vivo__.cvdlm"));
        QCOMPARE(caixas.substituicoesVistas, perguntou ? QStringList{alvo} : QStringList{});
        QVERIFY2(caixas.avisos.isEmpty(), qPrintable(caixas.avisos.join('\n')));
        if (gravado.isEmpty()) {
            QCOMPARE(ler(alvo), QByteArray("antigo"));
            QVERIFY(status.mensagens().isEmpty());
            return;
        }
        const PacoteEmDisco pacote = lerPacoteEmDisco(caminho(gravado));
        QCOMPARE(pacote.descricao.value("completa"), QJsonValue(false));
        QCOMPARE(pacote.descricao.value("musicas")["dados"][0][0].toString(), QStringLiteral("Show: <ao vivo>?"));
        QCOMPARE(status.mensagens(),
                 (QList<MensagemStatus>{{QStringLiteral("Música exportada: ") + caminho(gravado), 6000}}));
    }

    // A completa leva os bytes; um arquivo que falta vira o aviso com o motivo, e um
    // cancelamento em qualquer caixa não mostra nada.
    void exportacaoCompletaEAvisos()
    {
        caixas.tipo = DialogosPacotes::TipoExportacao::Completa;
        caixas.caminhoSalvar = caminho("completa.cvdlm");
        janela->exportarMusica(0);
        QCOMPARE(lerPacoteEmDisco(caminho("completa.cvdlm")).dados, bytesTeste(3000, 1));

        QVERIFY(QFile::remove(caminho("midia/baixo.wav")));
        caixas.caminhoSalvar = caminho("faltando.cvdlm");
        janela->exportarMusica(0);
        QCOMPARE(caixas.avisos,
                 QStringList{QStringLiteral("Exportar música: Não é possível exportar a música completa: "
                                            "arquivo ausente:\n")
                             + caminho("midia/baixo.wav")});
        QVERIFY(!QFile::exists(caminho("faltando.cvdlm")));

        caixas.avisos.clear();
        caixas.caminhoSalvar.clear();
        janela->exportarMusica(0);
        caixas.tipo = DialogosPacotes::TipoExportacao::Cancelar;
        caixas.caminhoSalvar = caminho("cancelado.cvdlm");
        janela->exportarMusica(0);
        QVERIFY(!QFile::exists(caminho("cancelado.cvdlm")));
        QVERIFY(caixas.avisos.isEmpty());
    }

    // Importar: a música entra depois da selecionada, com a mensagem e o título;
    // um arquivo que não é pacote vira o aviso, e nada muda.
    void importacao()
    {
        caixas.caminhoSalvar = caminho("dados.cvdlm");
        janela->exportarMusica(0);
        QVERIFY(QFile::exists(caminho("dados.cvdlm")));

        GravadorStatus status(janela->statusBar());
        janela->setWindowTitle(QStringLiteral("antigo"));
        caixas.caminhoAbrir = caminho("dados.cvdlm");
        janela->importarMusica(QString());
        // A linha nova entra no fim e é mostrada logo depois da selecionada, no set
        // list e no grid, que a janela mantém na mesma ordem.
        QTableWidget* musicas = tabela(janela.get(), "tabelaMusicas");
        QTableWidget* tracks = tabela(janela.get(), "tabelaTracks");
        QCOMPARE(musicas->rowCount(), 3);
        QStringList vistas;
        for (int visual = 0; visual < 3; ++visual)
            vistas << musicas->item(musicas->verticalHeader()->logicalIndex(visual), 0)->text();
        QCOMPARE(vistas, (QStringList{"Show: <ao vivo>?", "Show: <ao vivo>?", "Dois"}));
        QCOMPARE(musicas->currentRow(), 2);
        QCOMPARE(tracks->verticalHeader()->visualIndex(2), 1);
        QCOMPARE(PapeisClipe::lerCaminho(tracks->item(2, 0)), caminho("midia/baixo.wav"));
        QCOMPARE(status.mensagens(),
                 (QList<MensagemStatus>{
                     {QStringLiteral("Música importada após a seleção. Salve o projeto para manter a alteração."), 7000}}));
        // O título foi refeito na hora, com o nome do projeto.
        QVERIFY2(janela->windowTitle().startsWith(QStringLiteral("show")), qPrintable(janela->windowTitle()));

        // Um caminho dado não pergunta pelo arquivo.
        QVERIFY(escrever(caminho("falso.cvdlm"), "CVDLM00"));
        const QByteArray antes = retratoTabelas();
        status.limpar();
        janela->importarMusica(caminho("falso.cvdlm"));
        QCOMPARE(caixas.aberturasPedidas, 1);
        QCOMPARE(caixas.avisos,
                 QStringList{QStringLiteral("Importar música: Este arquivo não é uma música Corvandale válida.")});
        QCOMPARE(retratoTabelas(), antes);
        QVERIFY(status.mensagens().isEmpty());

        caixas.avisos.clear();
        caixas.caminhoAbrir.clear();
        janela->importarMusica(QString());
        QCOMPARE(retratoTabelas(), antes);
        QVERIFY(caixas.avisos.isEmpty());
    }

    // Com uma música tocando: a exportação não faz nada e a importação só avisa.
    void duranteAReproducao()
    {
        caixas.caminhoSalvar = caminho("tocando.cvdlm");
        caixas.caminhoAbrir = caminho("tocando.cvdlm");
        emPlay(*janela) = true;
        janela->exportarMusica(0);
        janela->importarMusica(QString());
        emPlay(*janela) = false;
        QCOMPARE(caixas.tiposPedidos, 0);
        QCOMPARE(caixas.aberturasPedidas, 0);
        QCOMPARE(caixas.avisos, QStringList{QStringLiteral(
                                    "info Importar música: Pare a reprodução antes de importar uma música.")});
        QVERIFY(!QFile::exists(caminho("tocando.cvdlm")));
    }

    // "configurando" vale durante cada comando e volta ao que era, também quando ele
    // sai por um cancelamento; um pedido de outro comando que chegue nas caixas (um
    // pacote entregue por outra cópia, por exemplo) não começa.
    void dentroDeUmComando_data()
    {
        QTest::addColumn<bool>("exportando");
        QTest::newRow("exportação") << true;
        QTest::newRow("importação") << false;
    }

    void dentroDeUmComando()
    {
        QFETCH(bool, exportando);
        caixas.caminhoSalvar = caminho("aninhado.cvdlm");
        janela->exportarMusica(0);
        QVERIFY(QFile::exists(caminho("aninhado.cvdlm")));
        const QByteArray antes = retratoTabelas();

        controle(*janela)->setProperty("configurando", QStringLiteral("antes"));
        QVariant duranteConfigurando;
        int tiposDentro = -1;
        int aberturasDentro = -1;
        caixas.duranteCaixa = [&] {
            duranteConfigurando = controle(*janela)->property("configurando");
            const int tipos = caixas.tiposPedidos;
            const int aberturas = caixas.aberturasPedidas;
            janela->importarMusica(caminho("aninhado.cvdlm"));
            janela->importarMusica(QString());
            janela->exportarMusica(1);
            tiposDentro = caixas.tiposPedidos - tipos;
            aberturasDentro = caixas.aberturasPedidas - aberturas;
        };
        caixas.tipo = DialogosPacotes::TipoExportacao::Cancelar;
        caixas.caminhoAbrir.clear();
        if (exportando)
            janela->exportarMusica(0);
        else
            janela->importarMusica(QString());

        QCOMPARE(duranteConfigurando, QVariant(true));
        QCOMPARE(controle(*janela)->property("configurando"), QVariant(QStringLiteral("antes")));
        QCOMPARE(tiposDentro, 0);
        QCOMPARE(aberturasDentro, 0);
        QCOMPARE(retratoTabelas(), antes);
        QVERIFY(caixas.avisos.isEmpty());

        // Terminado o comando, o próximo começa.
        janela->importarMusica(caminho("aninhado.cvdlm"));
        QCOMPARE(tabela(janela.get(), "tabelaMusicas")->rowCount(), 3);
    }
};

// As caixas de verdade: o texto de cada uma e o que cada saída responde. Um timer
// acha a caixa modal aberta, guarda o que ela mostra e a fecha como o usuário.
class TstCaixasPacotes : public QObject {
    Q_OBJECT

    struct Vista {
        QString titulo, texto, informativo;
        QStringList botoes;
    };

    // Quando a próxima caixa aparecer (o timer volta a olhar até ela existir), `agir`
    // a lê e a fecha como o usuário.
    static void quandoAparecer(std::function<void(QMessageBox*)> agir)
    {
        auto* vigia = new QTimer(qApp);
        vigia->setInterval(10);
        QObject::connect(vigia, &QTimer::timeout, vigia, [vigia, agir = std::move(agir)] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* caixa = qobject_cast<QMessageBox*>(w);
                if (caixa && caixa->isVisible()) {
                    vigia->stop();
                    vigia->deleteLater();
                    agir(caixa);
                    return;
                }
            }
        });
        vigia->start();
    }

    static void responder(Vista& vista, const QString& botao)
    {
        quandoAparecer([&vista, botao](QMessageBox* caixa) {
            vista.titulo = caixa->windowTitle();
            vista.texto = caixa->text();
            vista.informativo = caixa->informativeText();
            for (QAbstractButton* b : caixa->buttons())
                vista.botoes << b->text().remove(QLatin1Char('&'));
            if (botao.isEmpty()) {
                QTest::keyClick(caixa, Qt::Key_Escape);
                return;
            }
            if (botao == QStringLiteral("<Cancel>")) {
                caixa->button(QMessageBox::Cancel)->click();
                return;
            }
            for (QAbstractButton* b : caixa->buttons())
                if (b->text().remove(QLatin1Char('&')) == botao)
                    b->click();
        });
    }

private slots:
    void tipoExportacao_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<int>("tipo");
        QTest::newRow("só dados") << "Somente dados da Música" << int(DialogosPacotes::TipoExportacao::SomenteDados);
        QTest::newRow("completa") << "Música completa com Stems" << int(DialogosPacotes::TipoExportacao::Completa);
        QTest::newRow("Cancelar") << "<Cancel>" << int(DialogosPacotes::TipoExportacao::Cancelar);
        QTest::newRow("Esc") << "" << int(DialogosPacotes::TipoExportacao::Cancelar);
    }

    void tipoExportacao()
    {
        QFETCH(QString, botao);
        QFETCH(int, tipo);
        QWidget pai;
        Vista vista;
        responder(vista, botao);
        QCOMPARE(int(dialogosPacotesPadrao().tipoExportacao(&pai)), tipo);
        QCOMPARE(vista.titulo, QStringLiteral("Exportar música"));
        QCOMPARE(vista.texto, QStringLiteral("Como deseja exportar a música?"));
        QCOMPARE(vista.informativo, QStringLiteral("Somente dados mantém os caminhos originais. Música completa "
                                                   "inclui os arquivos de mídia e os dados de CUE."));
        // Mais o Cancel padrão, com o texto da tradução carregada.
        QCOMPARE(vista.botoes.size(), 3);
        QVERIFY(vista.botoes.contains(QStringLiteral("Somente dados da Música")));
        QVERIFY(vista.botoes.contains(QStringLiteral("Música completa com Stems")));
    }

    void substituirExportada_data()
    {
        QTest::addColumn<QString>("botao");
        QTest::addColumn<bool>("sim");
        QTest::newRow("Sim") << "&Yes" << true;
        QTest::newRow("Não") << "&No" << false;
        QTest::newRow("Esc") << "" << false;
    }

    void substituirExportada()
    {
        QFETCH(QString, botao);
        QFETCH(bool, sim);
        QWidget pai;
        Vista vista;
        // Os botões padrão Sim e Não, pelo texto que a caixa der a eles.
        quandoAparecer([&vista, botao](QMessageBox* caixa) {
            vista.titulo = caixa->windowTitle();
            vista.texto = caixa->text();
            if (botao.isEmpty())
                QTest::keyClick(caixa, Qt::Key_Escape);
            else
                caixa->button(botao == QStringLiteral("&Yes") ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QCOMPARE(dialogosPacotesPadrao().substituirExportada(&pai, QStringLiteral("/tmp/show.cvdlm")), sim);
        QCOMPARE(vista.titulo, QStringLiteral("Substituir música exportada"));
        QCOMPARE(vista.texto, QStringLiteral("O arquivo já existe. Deseja substituí-lo?\n/tmp/show.cvdlm"));
    }
};

int main(int argc, char* argv[])
{
    QApplication aplicativo(argc, argv);
    TstPacotesJanela janela;
    TstCaixasPacotes caixas;
    return QTest::qExec(&janela, argc, argv) | QTest::qExec(&caixas, argc, argv);
}

#include "tst_pacotes_janela.moc"
