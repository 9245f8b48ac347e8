#pragma once
// Janela de vídeo montada com dois tocadores do tipo dado (falsos ou de verdade),
// guardados também como ponteiros para o teste olhar dentro deles.
#include "sharing/JanelaVideo.h"

#include <memory>

template <typename Tocador>
struct JanelaComTocadores
{
    Tocador* musica = nullptr;
    Tocador* standby = nullptr;
    std::unique_ptr<JanelaVideo> janela;

    void montar()
    {
        auto m = std::make_unique<Tocador>();
        auto s = std::make_unique<Tocador>();
        musica = m.get();
        standby = s.get();
        janela = std::make_unique<JanelaVideo>(std::move(m), std::move(s));
    }

    void desmontar()
    {
        janela.reset();
        musica = standby = nullptr;
    }
};
