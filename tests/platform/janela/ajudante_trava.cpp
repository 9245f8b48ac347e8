// Segura as travas de instância até a entrada padrão fechar (ou ser morto):
// ajudante_trava <trava local> <trava global>. Escreve o resultado de cada uma
// ("Nova", "Existia", "Falhou") numa linha quando termina de tentar.

#include "platform/janela/InstanciaUnica.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const char* texto(InstanciaUnica::Resultado resultado)
{
    switch (resultado) {
    case InstanciaUnica::Resultado::Nova:
        return "Nova";
    case InstanciaUnica::Resultado::Existia:
        return "Existia";
    case InstanciaUnica::Resultado::Falhou:
        break;
    }
    return "Falhou";
}

} // namespace

int main(int argc, char* argv[])
{
    // A trava local grava o nome do aplicativo e o compara com o processo dono.
    QCoreApplication aplicativo(argc, argv);
    if (argc < 3)
        return 2;
    InstanciaUnica instancia;
    const auto local = instancia.travarLocal(QString::fromLocal8Bit(argv[1]));
    const auto global = instancia.travarGlobal(QString::fromLocal8Bit(argv[2]));
    std::printf("%s %s\n", texto(local), texto(global));
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
