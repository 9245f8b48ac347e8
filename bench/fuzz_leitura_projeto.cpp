// Alvo do libFuzzer para a leitura de um arquivo de projeto sem janela: os bytes
// viram o texto JSON (contêiner cifrado ou texto puro), que é interpretado e
// conferido como documento de projeto com as duas tabelas. Procura quedas,
// leituras fora do buffer e falhas sem motivo ou que deixam texto na saída.
//
// Fora da compilação normal. Com clang-14 e libclang-rt-14-dev instalados
// (apt-get install clang-14 libclang-rt-14-dev):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCORVANDALE_FUZZ=ON \
//         -DCORVANDALE_TESTES=OFF
//   cmake --build build-fuzz --target fuzz_leitura_projeto
//   mkdir -p /tmp/corpus && XDG_CONFIG_HOME=$(mktemp -d) build-fuzz/bench/fuzz_leitura_projeto \
//         -max_total_time=600 -max_len=4096 /tmp/corpus
// O XDG_CONFIG_HOME novo faz valer o material de chave de fábrica.
#include "project/DocumentoProjeto.h"
#include "project/ProjetoCifrado.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QByteArray arquivo = QByteArray::fromRawData(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    QByteArray json("resto");
    if (!lerConteudoProjeto(arquivo, json)) {
        if (!json.isEmpty())
            std::abort();
        return 0;
    }
    QJsonObject documento;
    QString erro;
    if (interpretarDocumentoProjeto(json, documento, erro) ? documento.isEmpty() || !erro.isEmpty()
                                                           : erro.isEmpty() || !documento.isEmpty())
        std::abort();
    return 0;
}
