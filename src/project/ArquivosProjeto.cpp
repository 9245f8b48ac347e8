/*
 * Keeps the missing-file marks of the track grid in step with the disk. A grid change, a Play or a
 * click on the button raises the generation and restarts one single-shot timer. Its timeout
 * collects the paths on the interface thread, a worker thread checks them, and the result is
 * applied back on the interface thread only if the generation has not moved. One pass runs at a
 * time: requests that arrive meanwhile leave flags, and the end of the pass restarts the timer.
 * The count of marked cells then drives the button and the pulse.
 */
#include "project/ArquivosProjeto.h"

#include "panels/explorer/Explorer.h"
#include "panels/model/PapeisClipe.h"
#include "panels/model/TipoTrack.h"

#include <QMessageBox>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int esperaMs = 300;
// About 21 repaints per pulse period of 1.05 s.
constexpr int passoPulsoMs = 50;

// Áudio (sem cabeçalho também), vídeo e partitura referenciam arquivos; MIDI, CUE e grupo não.
bool colunaComArquivos(const QTableWidgetItem* cabecalho)
{
    return ehTrackAudio(cabecalho) || ehTrackVideo(cabecalho) || ehTrackPartitura(cabecalho);
}

} // namespace

ArquivosProjeto::ArquivosProjeto(QTableWidget* tabela, Explorer* explorer, QToolButton* botao, QObject* parent)
    : QObject(parent)
    , m_tabela(tabela)
    , m_explorer(explorer)
    , m_botao(botao)
    , m_espera(new QTimer(this))
    , m_pulso(new QTimer(this))
    , m_geracao(std::make_shared<std::atomic<quint64>>(0))
{
    Q_ASSERT(tabela);
    m_espera->setSingleShot(true);
    m_espera->setInterval(esperaMs);
    connect(m_espera, &QTimer::timeout, this, &ArquivosProjeto::tempoEsgotado);
    m_pulso->setInterval(passoPulsoMs);
    connect(m_pulso, &QTimer::timeout, this, &ArquivosProjeto::pulsar);
    // Started once and not reset, so the pulse phase depends on time alone and not on when the
    // timer starts.
    m_relogioPulso.start();

    if (m_botao) {
        m_botao->hide();
        connect(m_botao, &QToolButton::clicked, this, &ArquivosProjeto::botaoClicado);
    }

    const QAbstractItemModel* modelo = tabela->model();
    const auto gridInteiro = [this] { agendarVerificacao(-1); };
    connect(modelo, &QAbstractItemModel::modelReset, this, gridInteiro);
    connect(modelo, &QAbstractItemModel::rowsInserted, this, gridInteiro);
    connect(modelo, &QAbstractItemModel::rowsRemoved, this, gridInteiro);
    connect(modelo, &QAbstractItemModel::columnsInserted, this, gridInteiro);
    connect(modelo, &QAbstractItemModel::columnsRemoved, this, gridInteiro);
    // Só a troca de caminho importa; a marca de ausente, escrita aqui, não reagenda.
    connect(modelo, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& papeis) {
                // Qt sends an empty role list when any role may have changed, so it has to count
                // as a path change.
                if (papeis.isEmpty() || papeis.contains(PapeisClipe::Caminho))
                    agendarVerificacao(-1);
            });
}

ArquivosProjeto::~ArquivosProjeto()
{
    // The generation goes up before the wait, otherwise a long folder scan would hold the
    // destructor until its end. The QPointer is null if deleteLater has already removed the
    // thread.
    m_geracao->fetch_add(1);
    if (m_thread) {
        m_thread->wait();
        delete m_thread.data();
    }
}

void ArquivosProjeto::agendarVerificacao(int linha)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // The scope is replaced, not merged: a request for the whole grid followed by one for row 3
    // checks row 3 only.
    m_todasLinhas = linha < 0;
    // A persistent index follows the song when rows move during the wait, and turns invalid if its
    // row is removed.
    m_linhaSolicitada = linha >= 0 ? QPersistentModelIndex(m_tabela->model()->index(linha, 0))
                                   : QPersistentModelIndex();
    // Um passe em curso vê a mudança e para cedo; o resultado dele cai.
    m_geracao->fetch_add(1);
    // If a pass is running, this flag is what makes aplicarResultado start the timer again after
    // dropping the old result.
    m_verificacaoPendente = true;
    m_espera->start();
}

bool ArquivosProjeto::verificacaoAgendada() const
{
    return m_espera->isActive();
}

void ArquivosProjeto::verificarAposPlay(std::function<int()> linhaEmReproducao)
{
    // Atraso zero: o Play já montou a reprodução (ou desistiu) quando isto roda.
    QTimer::singleShot(0, this, [this, linhaEmReproducao = std::move(linhaEmReproducao)] {
        // The function must hold a callable, since it is called without a test. A negative row
        // schedules nothing.
        const int linha = linhaEmReproducao();
        if (linha >= 0)
            agendarVerificacao(linha);
    });
}

void ArquivosProjeto::definirDialogos(Pergunta pergunta, Informacao informacao)
{
    m_pergunta = std::move(pergunta);
    m_informacao = std::move(informacao);
}

void ArquivosProjeto::tempoEsgotado()
{
    // The flag is taken before the call because executar sets it again when a pass is still
    // running.
    const bool pesquisar = m_pesquisaPendente;
    m_pesquisaPendente = false;
    executar(pesquisar);
}

void ArquivosProjeto::executar(bool pesquisar)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // A second thread is not started over a running one. The search flag is only added to, so a
    // plain check arriving later does not cancel a search already asked for.
    if (m_emExecucao) {
        m_pesquisaPendente = m_pesquisaPendente || pesquisar;
        m_verificacaoPendente = true;
        return;
    }
    // Cleared before the cells are read, so that a request made from here on stays pending for the
    // next pass.
    m_verificacaoPendente = false;

    int primeira = 0;
    int ultima = m_tabela->rowCount() - 1;
    // A search ignores the requested row and covers the whole grid.
    if (!pesquisar && !m_todasLinhas) {
        if (m_linhaSolicitada.isValid()) {
            primeira = ultima = m_linhaSolicitada.row();
        } else {
            // The requested row no longer exists, so the range is left empty. The pass still runs
            // and ends by refreshing the indicator.
            ultima = -1;
        }
    }

    QList<ReferenciaArquivo> referencias;
    QStringList caminhos;
    // The disk is asked once per path, while the result goes back to each cell: three cells with
    // the same file give three references and one path.
    QSet<QString> distintos;
    const QAbstractItemModel* modelo = m_tabela->model();
    for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna) {
        if (!colunaComArquivos(m_tabela->horizontalHeaderItem(coluna)))
            continue;
        for (int linha = primeira; linha <= ultima; ++linha) {
            const QString caminho = PapeisClipe::lerCaminho(m_tabela->item(linha, coluna));
            if (caminho.isEmpty())
                continue;
            referencias.append({QPersistentModelIndex(modelo->index(linha, coluna)), caminho});
            if (!distintos.contains(caminho)) {
                distintos.insert(caminho);
                caminhos.append(caminho);
            }
        }
    }

    // Read here because the explorer belongs to the interface thread. Without an explorer the list
    // is empty and a search finds no candidates.
    const QStringList pastas = m_explorer ? m_explorer->pastasBase() : QStringList();
    // Taken on the same thread that raises it, so no request can slip in between reading the cells
    // and this value.
    const quint64 geracaoPasse = m_geracao->load();
    auto resultado = std::make_shared<ResultadoArquivos>();

    m_emExecucao = true;
    if (m_botao) {
        m_botao->setEnabled(false);
        m_botao->setToolTip(pesquisar ? QStringLiteral("Pesquisando arquivos nas pastas do projeto...")
                                      : QStringLiteral("Verificando arquivos do projeto..."));
    }

    // The thread gets copies and shared pointers, nothing that reaches back to this object or to
    // the table.
    QThread* thread = QThread::create([caminhos, pastas, geracao = m_geracao, geracaoPasse, pesquisar, resultado] {
        buscarArquivos(caminhos, pastas, *geracao, geracaoPasse, pesquisar, *resultado);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Enfileirada: o resultado só é lido depois que a thread terminou.
    connect(thread, &QThread::finished, this, [this, referencias, geracaoPasse, resultado, pesquisar] {
        aplicarResultado(referencias, geracaoPasse, resultado, pesquisar);
    });
    m_thread = thread;
    thread->start(QThread::LowPriority);
}

void ArquivosProjeto::aplicarResultado(const QList<ReferenciaArquivo>& referencias, quint64 geracaoPasse,
                                       const std::shared_ptr<const ResultadoArquivos>& resultado, bool pesquisar)
{
    // Cleared even when the result is dropped, otherwise no later pass could start.
    m_emExecucao = false;
    // A pass started at generation 7 is dropped whole if an edit has raised it to 8, and the old
    // marks stay until the next pass. The comparison is made once, before the loop, because
    // writing a located path below raises the generation itself.
    if (m_geracao->load() == geracaoPasse) {
        int disponiveis = 0;
        int localizadas = 0;
        int ausentes = 0;
        for (const ReferenciaArquivo& referencia : referencias) {
            if (!referencia.indice.isValid())
                continue;
            QTableWidgetItem* clipe = m_tabela->item(referencia.indice.row(), referencia.indice.column());
            if (!clipe || PapeisClipe::lerCaminho(clipe) != referencia.caminho)
                continue;
            const QString encontrado = resultado->encontrado.value(referencia.caminho);
            if (!encontrado.isEmpty()) {
                // A troca do caminho é uma mudança do modelo e leva a uma nova verificação.
                clipe->setData(PapeisClipe::Caminho, encontrado);
                clipe->setToolTip(encontrado);
                // Silences the signals of the table widget, such as itemChanged, but not those of
                // its model. The role filter in the constructor is what keeps the mark from
                // scheduling a pass.
                const QSignalBlocker bloqueio(m_tabela);
                clipe->setData(PapeisClipe::ArquivoAusente, QVariant());
                ++localizadas;
                continue;
            }
            const bool existe = resultado->existe.value(referencia.caminho);
            // Read before the mark is overwritten below. The mark stores the missing path itself,
            // so one left by an earlier path does not match.
            const bool marcadoAntes = PapeisClipe::lerArquivoAusente(clipe) == referencia.caminho;
            {
                const QSignalBlocker bloqueio(m_tabela);
                clipe->setData(PapeisClipe::ArquivoAusente, existe ? QVariant() : QVariant(referencia.caminho));
            }
            if (existe && marcadoAntes)
                ++disponiveis;
            if (!existe)
                ++ausentes;
        }

        // The totals count cells, not files: one file located for three cells adds three. A plain
        // check ends without a dialog.
        if (pesquisar) {
            QStringList linhas;
            if (disponiveis > 0)
                linhas << QStringLiteral("%1 referência(s) disponível(is) novamente no caminho original.")
                              .arg(disponiveis);
            if (localizadas > 0)
                linhas << QStringLiteral("%1 referência(s) localizada(s) em outro caminho.").arg(localizadas);
            if (ausentes > 0)
                linhas << QStringLiteral("%1 referência(s) ainda ausente(s) ou com caminhos ambíguos.").arg(ausentes);
            else
                linhas << QStringLiteral("Todos os arquivos estão disponíveis. Nenhum arquivo ausente.");
            if (localizadas > 0)
                linhas << QStringLiteral("Salve o projeto para manter os caminhos corrigidos.");
            const QString titulo = QStringLiteral("Pesquisa de arquivos");
            const QString texto = linhas.join(QLatin1Char('\n'));
            if (m_informacao)
                m_informacao(m_tabela->window(), titulo, texto);
            else
                QMessageBox::information(m_tabela->window(), titulo, texto);
        }
    }

    atualizarIndicador();
    // Requests kept during the pass go through the wait again instead of running at once, so they
    // still join with newer ones.
    if (m_verificacaoPendente || m_pesquisaPendente)
        m_espera->start();
}

void ArquivosProjeto::atualizarIndicador()
{
    // Counts the whole grid even after a pass over one row, because the other rows keep their
    // marks from earlier passes.
    int ausentes = 0;
    for (int linha = 0; linha < m_tabela->rowCount(); ++linha)
        for (int coluna = 0; coluna < m_tabela->columnCount(); ++coluna)
            if (PapeisClipe::arquivoEstaAusente(m_tabela->item(linha, coluna)))
                ++ausentes;

    if (m_botao) {
        m_botao->setVisible(ausentes > 0);
        // Undoes the disabling done by executar, also when the result was dropped.
        m_botao->setEnabled(true);
        m_botao->setToolTip(
            QStringLiteral("%1 arquivo(s) ausente(s). Clique para pesquisar nas pastas do projeto.").arg(ausentes));
    }
    if (ausentes == 0) {
        m_pulso->stop();
        // One last repaint, since the stopped timer will no longer ask for one and the cells would
        // keep their last pulse colour.
        m_tabela->viewport()->update();
    } else if (!m_pulso->isActive()) {
        // Started only when stopped: calling start on a running timer would restart its interval.
        m_pulso->start();
    }
}

void ArquivosProjeto::pulsar()
{
    // Período de uns 1,05 s.
    const double t = double(m_relogioPulso.elapsed());
    // The value stays between 0 and 1: it is 0.5 at 0 ms, about 1 at 262 ms and about 0 at 785 ms.
    // It comes from the clock, so late ticks do not slow the pulse.
    m_tabela->setProperty("pulsoArquivoAusente", 0.5 + 0.5 * std::sin(0.006 * t));
    m_tabela->viewport()->update();
}

void ArquivosProjeto::botaoClicado()
{
    const QString titulo = QStringLiteral("Arquivos ausentes");
    const QString texto = QStringLiteral("Pesquisar os arquivos ausentes nas pastas-base do projeto?\n"
                                         "O caminho original será usado para distinguir arquivos com o mesmo nome.");
    QWidget* janela = m_tabela->window();
    const bool sim = m_pergunta ? m_pergunta(janela, titulo, texto)
                                : QMessageBox::question(janela, titulo, texto, QMessageBox::Yes | QMessageBox::No)
                                      == QMessageBox::Yes;
    if (!sim)
        return;
    // tempoEsgotado turns this flag into a search. A Play during the wait may narrow the scope to
    // one row, but the search still covers the whole grid.
    m_pesquisaPendente = true;
    agendarVerificacao(-1);
}
