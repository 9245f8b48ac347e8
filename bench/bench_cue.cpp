// Custo do CUE: leitura de um texto longo e a volta de mixagem com guias
// sobrepostas (o caminho estável da thread de reprodução). Imprime os números.
#include "audio/AnaliseCue.h"
#include "audio/GeradorCueAudio.h"

#include <QAudioFormat>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTextStream>

// Times three costs with one restarted clock: parsing a long cue text, building a generator, and
// rendering its audio block by block. The same generator is then rendered twice, first into a
// caller-owned float buffer and then through returned buffer objects, so the two per-block figures
// can be compared. A generator that is invalid or has warnings ends the run with code 1 before any
// rendering.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream saida(stdout);

    const QString trecho = QStringLiteral("1234{Verso 1}...{Refrao}RI[2]{Ponte 2}--");
    // 40 characters times 20000 gives 800000 characters, the divisor for the ns per character
    // figure.
    const QString longo = trecho.repeated(20000);
    QElapsedTimer relogio;
    relogio.start();
    const AnaliseCue analise = interpretarCue(longo, QStringLiteral("4/4"));
    const qint64 nsLeitura = relogio.nsecsElapsed();
    saida << "leitura: " << longo.size() << " caracteres, " << analise.itens.size() << " tokens em "
          << nsLeitura / 1000000.0 << " ms (" << double(nsLeitura) / double(longo.size()) << " ns/caractere)\n";

    // 240 BPM em 4/4: uma guia por batida de 12000 quadros; guias de ~1 s se
    // sobrepõem em até cinco.
    QAudioFormat formato;
    formato.setSampleRate(48000);
    formato.setChannelCount(2);
    formato.setSampleFormat(QAudioFormat::Float);
    relogio.restart();
    // 4 guides times 600 is 2400 beats; at 0.25 s each they fill the 600 s rendered below.
    GeradorCueAudio gerador(QStringLiteral("{Pre-refrao 4}{Refrao 4}{Verso 6}{Ponte 3}").repeated(600),
                            QStringLiteral("4/4"), 240.0, formato, 0);
    const qint64 nsMontagem = relogio.nsecsElapsed();
    if (!gerador.valido() || !gerador.avisos().isEmpty()) {
        saida << "gerador invalido: " << gerador.textoErro() << gerador.avisos().join(u'|') << "\n";
        return 1;
    }
    saida << "montagem: " << gerador.eventosCue().size() << " eventos em " << nsMontagem / 1000000.0 << " ms\n";

    const int bloco = 480; // 10 ms
    QList<float> buffer(2 * bloco);
    // 28800000 frames / 480 = 60000 blocks.
    const qint64 blocos = 10LL * 60 * 48000 / bloco; // 10 minutos
    relogio.restart();
    double soma = 0.0;
    for (qint64 k = 0; k < blocos; ++k) {
        gerador.gerarBlocoCue(buffer.data(), bloco);
        // Printing this sum makes the rendered samples part of the program's visible output.
        soma += buffer.at(0);
    }
    const qint64 nsRender = relogio.nsecsElapsed();
    saida << "render: " << blocos << " blocos de " << bloco << " quadros em " << nsRender / 1000000.0 << " ms ("
          << double(nsRender) / double(blocos) / 1000.0 << " us/bloco, " << 600.0 * 1e9 / double(nsRender)
          << "x tempo real) [" << soma << "]\n";

    relogio.restart();
    // Integer division counts only full 480-frame buffers; a shorter one adds 0 to the divisor.
    qint64 blocosBuffer = 0;
    gerador.posicionarCue(0);
    for (qint64 k = 0; k < blocos; ++k)
        blocosBuffer += gerador.gerarBlocoCue(bloco).frameCount() / bloco;
    const qint64 nsBuffer = relogio.nsecsElapsed();
    saida << "render com QAudioBuffer: " << double(nsBuffer) / double(blocosBuffer) / 1000.0 << " us/bloco\n";
    return 0;
}
