// Pesquisa de arquivos ausentes numa pasta-base de 100000 arquivos (1000 pastas de
// 100, em dois níveis) com 1000 referências ausentes, cada uma com duas cópias do
// nome em pastas diferentes, desempatadas pelo fim do caminho. Com o cache do disco
// quente, mede a verificação só de existência, a pesquisa inteira e um percurso
// puro das mesmas pastas como referência; imprime mínimo e mediana.
#include "MedidasBench.h"

#include "panels/explorer/CaminhosExplorer.h"
#include "project/BuscaArquivos.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int grupos = 20;
constexpr int pastasPorGrupo = 50;
constexpr int arquivosPorPasta = 100;
constexpr int ausentes = 1000;
constexpr int rodadas = 7;

QString pasta(const QString& raiz, int indice)
{
    return QStringLiteral("%1/g%2/Musica%3").arg(raiz).arg(indice / pastasPorGrupo).arg(indice);
}

// O mesmo percurso da pesquisa, sem procurar nada.
int percorrer(const QString& raiz)
{
    int arquivos = 0;
    std::vector<std::unique_ptr<QDirIterator>> pilha;
    pilha.push_back(std::make_unique<QDirIterator>(raiz, filtroEntradasExplorer()));
    while (!pilha.empty()) {
        QDirIterator& atual = *pilha.back();
        if (!atual.hasNext()) {
            pilha.pop_back();
            continue;
        }
        const QString caminho = atual.next();
        if (atual.fileInfo().isDir())
            pilha.push_back(std::make_unique<QDirIterator>(caminho, filtroEntradasExplorer()));
        else
            ++arquivos;
    }
    return arquivos;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporaria;
    if (!temporaria.isValid())
        return 1;
    const QString raiz = temporaria.path() + QStringLiteral("/Base");

    QElapsedTimer relogio;
    relogio.start();
    const int totalPastas = grupos * pastasPorGrupo;
    for (int p = 0; p < totalPastas; ++p) {
        const QString caminho = pasta(raiz, p);
        if (!QDir().mkpath(caminho))
            return 1;
        for (int a = 0; a < arquivosPorPasta; ++a) {
            // A pasta p tem os arquivos "stem<a>-<p/2>.wav": cada nome em duas pastas.
            QFile arquivo(QStringLiteral("%1/stem%2-%3.wav").arg(caminho).arg(a).arg(p / 2));
            if (!arquivo.open(QIODevice::WriteOnly))
                return 1;
        }
    }
    std::printf("fixture: %d arquivos em %d pastas (%.0f ms)\n", totalPastas * arquivosPorPasta, totalPastas,
                ms(relogio));

    // Referências de outro computador; a pasta da música desempata as duas cópias.
    QStringList caminhos;
    for (int i = 0; i < ausentes; ++i) {
        const int p = (i * 7) % totalPastas;
        caminhos << QStringLiteral("/outro/computador/Show/Musica%1/stem%2-%3.wav").arg(p).arg(i % arquivosPorPasta).arg(p / 2);
    }
    const QStringList bases{raiz};
    const std::atomic<quint64> geracao{1};

    Medidas verificacao, pesquisa, percurso;
    int colocados = 0;
    int contados = 0;
    for (int r = 0; r < rodadas + 1; ++r) {
        ResultadoArquivos soExistencia;
        relogio.restart();
        buscarArquivos(caminhos, bases, geracao, 1, false, soExistencia);
        const double tempoVerificacao = ms(relogio);

        ResultadoArquivos resultado;
        relogio.restart();
        buscarArquivos(caminhos, bases, geracao, 1, true, resultado);
        const double tempoPesquisa = ms(relogio);

        relogio.restart();
        contados = percorrer(raiz);
        const double tempoPercurso = ms(relogio);

        colocados = int(resultado.encontrado.size());
        if (r == 0)
            continue; // a primeira rodada aquece o cache do disco
        verificacao.ms.push_back(tempoVerificacao);
        pesquisa.ms.push_back(tempoPesquisa);
        percurso.ms.push_back(tempoPercurso);
    }
    std::printf("%d de %d referências colocadas; percurso viu %d arquivos\n", colocados, ausentes, contados);
    verificacao.imprimir("verificação (existência de 1000 caminhos)");
    pesquisa.imprimir("pesquisa (existência, varredura e escolha; meta < 500 ms)");
    percurso.imprimir("percurso puro das pastas (referência)");
    return colocados == ausentes ? 0 : 1;
}
