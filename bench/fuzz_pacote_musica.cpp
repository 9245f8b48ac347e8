// Alvo do libFuzzer para a leitura de pacotes de música: os bytes vão por um
// QBuffer à leitura e à conferência inteiras (descrição, tabelas restauradas, lista
// de arquivos, colunas especiais e referências), que nunca tocam no disco. Roda à
// mão (ver bench/CMakeLists.txt), com sanitizadores; não entra no CTest.
#include "project/PacoteMusica.h"

#include <QApplication>
#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // As tabelas temporárias são widgets: uma aplicação sem tela, feita uma vez.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static int argc = 1;
    static char nome[] = "fuzz_pacote_musica";
    static char* argv[] = {nome, nullptr};
    static QApplication aplicacao(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    QBuffer pacote(&bytes);
    pacote.open(QIODevice::ReadOnly);
    PacoteMusicaLido lido;
    QString erro;
    if (lerPacoteMusica(pacote, lido, &erro))
        conferirPacoteMusica(lido, QStringLiteral("/pasta/do/pacote"), &erro);
    return 0;
}
