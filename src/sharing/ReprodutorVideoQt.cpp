/*
 * Forwards the ReprodutorVideo interface to a QMediaPlayer and turns Qt signals from the player
 * and its sink into the Eventos callbacks. The constructor makes the connections once;
 * definirEventos only swaps the functions they look up, so signals arriving before it are dropped.
 */
#include "sharing/ReprodutorVideoQt.h"

#include <QVideoFrame>

ReprodutorVideoQt::ReprodutorVideoQt()
{
    // Sem QAudioOutput o som do arquivo nunca toca.
    tocador.setVideoSink(&sink);
    // Tests the callback on each frame, not at connection time, since eventos is still empty here.
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [this](const QVideoFrame& quadro) {
        if (eventos.quadro)
            eventos.quadro(quadro);
    });
    QObject::connect(&tocador, &QMediaPlayer::mediaStatusChanged, &tocador,
                     [this](QMediaPlayer::MediaStatus estado) {
                         // Other states, such as loading, buffering or invalid media, are not
                         // passed on here; failures reach the window through errorOccurred below.
                         if (estado == QMediaPlayer::LoadedMedia && eventos.midiaCarregada)
                             eventos.midiaCarregada();
                         else if (estado == QMediaPlayer::EndOfMedia && eventos.fimDaMidia)
                             eventos.fimDaMidia();
                     });
    QObject::connect(&tocador, &QMediaPlayer::errorOccurred, &tocador,
                     [this](QMediaPlayer::Error, const QString& mensagem) {
                         if (eventos.erro)
                             eventos.erro(mensagem);
                     });
}

ReprodutorVideoQt::~ReprodutorVideoQt()
{
    // Nada de eventos para a janela que já está sendo destruída.
    eventos = {};
    tocador.stop();
}

void ReprodutorVideoQt::definirEventos(Eventos novos)
{
    // Replaces the whole set: a callback left empty in novos turns that notice off.
    eventos = std::move(novos);
}

void ReprodutorVideoQt::repetirSempre()
{
    tocador.setLoops(QMediaPlayer::Infinite);
}

void ReprodutorVideoQt::definirFonte(const QUrl& fonte)
{
    tocador.setSource(fonte);
}

void ReprodutorVideoQt::tocar()
{
    tocador.play();
}

void ReprodutorVideoQt::pausar()
{
    tocador.pause();
}

void ReprodutorVideoQt::parar()
{
    tocador.stop();
}

void ReprodutorVideoQt::definirPosicao(qint64 ms)
{
    tocador.setPosition(ms);
}

void ReprodutorVideoQt::definirTaxa(double taxa)
{
    tocador.setPlaybackRate(taxa);
}

qint64 ReprodutorVideoQt::posicao() const
{
    return tocador.position();
}

qint64 ReprodutorVideoQt::duracao() const
{
    return tocador.duration();
}
