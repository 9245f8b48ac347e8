#pragma once
// Início do programa: tradução, instância única, folhas de estilo, tela de
// carregamento, janela principal marcada, arquivo da linha de comando; e o caminho
// curto de uma segunda cópia, que traz a primeira para a frente e lhe entrega o
// arquivo. Thread da interface.

#include <QString>
#include <QStringList>

#include <functional>

class MainWindow;
class MarcadorJanela;
class QWidget;

// O ponto de entrada inteiro; o código de saída é o do laço de eventos, ou 0 numa
// segunda cópia.
int executarCorvandale(int argc, char* argv[]);

// "checkboxes.qss" e "selects.qss" juntas por uma quebra de linha, como folha do
// programa; a que não abre fica de fora, em silêncio.
void aplicarEstiloAplicativo();

// Marca a janela como a principal: cada contato de uma segunda cópia a traz para a
// frente e o pedido que vier vai para o receptor dela. O marcador é filho da janela.
// Nulo quando o marcador não pôde escutar.
MarcadorJanela* marcarJanelaPrincipal(MainWindow* janela, const QString& caminho);

// Volta de minimizada (ao estado de antes), levanta e ativa.
void trazerParaFrente(QWidget* janela);

// Segunda cópia: com a janela da primeira achada, entrega o arquivo da linha de
// comando (quando há um que sirva) num prazo de 2000 ms; sem janela, chama avisar.
// Devolve sempre 0.
int executarSegundaInstancia(const QStringList& argumentos, const QString& caminhoMarcador,
                             const std::function<void()>& avisar);
