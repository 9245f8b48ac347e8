/*
 * Carries stereo audio through a set of sums into one interleaved output block. Route texts are
 * turned into small index pairs up front, so sending samples needs no lookup. Within a block,
 * comecarBloco comes first because it sets the sizes the other steps rely on; enviar then
 * accumulates, descarregar spreads the output sums over the open channels, and limitar clamps the
 * result last. The buffers are sized at construction, and a block must not exceed that size.
 */
#include "audio/MatrizRotas.h"

#include "audio/ParametrosAudio.h"
#include "audio/SaidaBus.h"
#include "audio/SomaAmostras.h"

#include <algorithm>

MatrizRotas::MatrizRotas(int maximoQuadros)
    : maximoAmostras_(2 * static_cast<std::size_t>(std::max(1, maximoQuadros)))
    , master_(maximoAmostras_, 0.0f)
{
}

void MatrizRotas::definirSaidas(const ParametrosAudio& parametros)
{
    saidas_.clear();
    indiceSaida_.clear();
    for (const SaidaAudioConfigurada& saida : listarSaidasAudio(parametros)) {
        // The index is taken before push_back, so it equals the position the new output is about
        // to get.
        indiceSaida_.insert(saida.chave, static_cast<int>(saidas_.size()));
        saidas_.push_back(RotaSaida{saida, std::vector<float>(maximoAmostras_, 0.0f), false});
    }
}

int MatrizRotas::registrarGrupo(const QString& rota)
{
    const auto existente = indiceGrupo_.constFind(rota);
    if (existente != indiceGrupo_.cend())
        return *existente;
    const int indice = static_cast<int>(grupos_.size());
    grupos_.emplace_back(maximoAmostras_, 0.0f);
    // Groups are appended and not removed here, so an index already handed out stays valid when
    // more are registered.
    indiceGrupo_.insert(rota, indice);
    return indice;
}

MatrizRotas::Destino MatrizRotas::destinoTrack(const QString& rota) const
{
    // Registered groups are tried first; a group route that was not registered falls through to
    // the output lookup.
    const auto grupo = indiceGrupo_.constFind(rota);
    if (grupo != indiceGrupo_.cend())
        return Destino{Tipo::Grupo, *grupo};
    return destinoGrupo(rota);
}

MatrizRotas::Destino MatrizRotas::destinoGrupo(const QString& rota) const
{
    if (rota == QLatin1String("master"))
        return Destino{Tipo::Master, -1};
    return destinoSaida(rota);
}

MatrizRotas::Destino MatrizRotas::destinoSaida(const QString& rota) const
{
    const auto saida = indiceSaida_.constFind(rota);
    return saida == indiceSaida_.cend() ? Destino{} : Destino{Tipo::Saida, *saida};
}

void MatrizRotas::reservarBloco(int canais)
{
    // maximoAmostras_ counts two samples per frame, so half of it is frames: 1024 frames and 8
    // channels reserve 8192 floats.
    blocoSaida_.reserve(maximoAmostras_ / 2 * static_cast<std::size_t>(std::max(0, canais)));
}

void MatrizRotas::comecarBloco(int quadros, int canais)
{
    amostrasBloco_ = 2 * static_cast<std::size_t>(quadros);
    std::fill_n(master_.begin(), amostrasBloco_, 0.0f);
    for (std::vector<float>& grupo : grupos_)
        std::fill_n(grupo.begin(), amostrasBloco_, 0.0f);
    // The exact size matters, since somarNosCanais derives its frame limit from it. Output sums
    // are not cleared here; descarregar does that after use.
    blocoSaida_.assign(static_cast<std::size_t>(quadros) * static_cast<std::size_t>(canais), 0.0f);
}

void MatrizRotas::enviar(const Destino& destino, const float* amostras, qsizetype quadros)
{
    switch (destino.tipo) {
    case Tipo::Master:
        somarAmostras(master_.data(), amostras, 2 * quadros);
        break;
    case Tipo::Grupo:
        somarAmostras(grupos_[static_cast<std::size_t>(destino.indice)].data(), amostras, 2 * quadros);
        break;
    case Tipo::Saida: {
        // Soma contígua aqui; a passagem entrelaçada nos canais fica para uma vez por saída.
        RotaSaida& rota = saidas_[static_cast<std::size_t>(destino.indice)];
        somarAmostras(rota.soma.data(), amostras, 2 * quadros);
        rota.usada = true;
        break;
    }
    case Tipo::Nenhum:
        break;
    }
}

void MatrizRotas::descarregar(const SaidaBus& saida, int quadros)
{
    for (RotaSaida& rota : saidas_) {
        if (!rota.usada)
            continue;
        somarNosCanais(rota.saida, saida, rota.soma.data(), quadros);
        std::fill_n(rota.soma.begin(), amostrasBloco_, 0.0f);
        rota.usada = false;
    }
}

void MatrizRotas::somarNosCanais(const SaidaAudioConfigurada& destino, const SaidaBus& saida, const float* amostras,
                                 qsizetype quadros)
{
    const int e = saida.indiceCanal(destino.canalEsquerdo);
    // A value of -1 can mean mono or a channel that is not open, so canalDireito is tested again
    // below to tell them apart.
    const int d = destino.canalDireito >= 0 ? saida.indiceCanal(destino.canalDireito) : -1;
    // Uma saída cujos canais não estão abertos descarta o bloco.
    if (e < 0 || (destino.canalDireito >= 0 && d < 0))
        return;
    const std::size_t c = static_cast<std::size_t>(saida.canais());
    // The test on c avoids a division by zero when no channel is open.
    const std::size_t n = std::min(static_cast<std::size_t>(quadros), c ? blocoSaida_.size() / c : 0);
    float* esquerdo = blocoSaida_.data() + e;
    if (destino.canalDireito < 0) {
        // Mono takes the average of both sides, so 0.8 and 0.4 add 0.6. Adding lets several
        // outputs share a channel.
        for (std::size_t i = 0; i < n; ++i)
            esquerdo[i * c] += (amostras[2 * i] + amostras[2 * i + 1]) * 0.5f;
    } else {
        float* direito = blocoSaida_.data() + d;
        for (std::size_t i = 0; i < n; ++i) {
            esquerdo[i * c] += amostras[2 * i];
            direito[i * c] += amostras[2 * i + 1];
        }
    }
}

bool MatrizRotas::limitar()
{
    bool saturou = false;
    for (float& amostra : blocoSaida_) {
        if (amostra > 1.0f) {
            amostra = 1.0f;
            saturou = true;
        } else if (amostra < -1.0f) {
            amostra = -1.0f;
            saturou = true;
        }
    }
    return saturou;
}
