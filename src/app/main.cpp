// Ponto de entrada do Corvandale.
#include "app/InicioAplicativo.h"

int main(int argc, char* argv[])
{
    return executarCorvandale(argc, argv);
}
