// Alvo do libFuzzer para a leitura de pacotes de música: os bytes vão por um
// QBuffer à leitura e à conferência inteiras (descrição, tabelas restauradas, lista
// de arquivos, colunas especiais e referências), que nunca tocam no disco. Roda à
// mão (ver bench/CMakeLists.txt), com sanitizadores; não entra no CTest.
#include "project/PacoteMusica.h"

#include <QApplication>
#include <QBuffer>
#include <QTableWidget>

#include <cstddef>
#include <cstdint>

// Os caches de fontes do Qt crescem com os caracteres que os textos trazem e vivem
// até o fim do processo: não são vazamentos de uma entrada. O resto continua vigiado.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Gui\nleak:libfreetype\nleak:libharfbuzz\nleak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // As tabelas temporárias são widgets: uma aplicação sem tela, feita uma vez.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static int argc = 1;
    static char nome[] = "fuzz_pacote_musica";
    static char* argv[] = {nome, nullptr};
    static QApplication aplicacao(argc, argv);
    // Fontes e estilo nascem no primeiro widget e ficam até o fim: criados aqui, não
    // contam como vazamento de uma entrada.
    QTableWidget aquecimento(1, 1);
    aquecimento.setItem(0, 0, new QTableWidgetItem(QStringLiteral("x")));
    aquecimento.sizeHint();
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
