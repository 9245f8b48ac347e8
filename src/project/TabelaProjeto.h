#pragma once
// Forma JSON de uma das duas tabelas da janela principal (TabelaProjeto): o set
// list "tabelaMusicas" e o grid de tracks "tabelaTracks". O mesmo objeto serve ao
// projeto, ao retrato de alterações e ao pacote de música; as funções de escrita,
// verificação e restauração escolhem as regras só pelo nome do objeto da tabela.
// Aqui ficam os nomes, as chaves e os limites que as três compartilham.

#include <QLatin1StringView>

namespace TabelaProjeto {

inline constexpr QLatin1StringView nomeMusicas{"tabelaMusicas"};
inline constexpr QLatin1StringView nomeTracks{"tabelaTracks"};

namespace Chave {
inline constexpr QLatin1StringView linhas{"linhas"};
inline constexpr QLatin1StringView colunas{"colunas"};
inline constexpr QLatin1StringView dados{"dados"};
inline constexpr QLatin1StringView cores{"cores"};
inline constexpr QLatin1StringView cabecalhos{"cabecalhos"};
inline constexpr QLatin1StringView bpmsOriginais{"bpmsOriginais"};
inline constexpr QLatin1StringView tipos{"tipos"};
inline constexpr QLatin1StringView larguras{"larguras"};
inline constexpr QLatin1StringView transpor{"transpor"};
inline constexpr QLatin1StringView preservarFormantes{"preservarFormantes"};
inline constexpr QLatin1StringView grupos{"grupos"};
inline constexpr QLatin1StringView standbyVideo{"standbyVideo"};
// Só lidas: a escrita grava tudo já na ordem da tela.
inline constexpr QLatin1StringView ordemColunas{"ordemColunas"};
inline constexpr QLatin1StringView ordemLinhas{"ordemLinhas"};
inline constexpr QLatin1StringView pularProxima{"pularProxima"};

// Objetos de "grupos" e "standbyVideo".
inline constexpr QLatin1StringView id{"id"};
inline constexpr QLatin1StringView pai{"pai"};
inline constexpr QLatin1StringView recolhido{"recolhido"};
inline constexpr QLatin1StringView arquivo{"arquivo"};
inline constexpr QLatin1StringView mute{"mute"};
inline constexpr QLatin1StringView muteTrack{"muteTrack"};

// Objetos de célula do grid.
inline constexpr QLatin1StringView midi{"midi"};
inline constexpr QLatin1StringView cue{"cue"};
inline constexpr QLatin1StringView volumeDb{"volumeDb"};
inline constexpr QLatin1StringView atrasoMs{"atrasoMs"};
inline constexpr QLatin1StringView rolagemAutomatica{"rolagemAutomatica"};
inline constexpr QLatin1StringView modoRolagemPartitura{"modoRolagemPartitura"};
inline constexpr QLatin1StringView pitch{"pitch"};
} // namespace Chave

inline constexpr int linhasMaximo = 100000;
inline constexpr int colunasMaximo = 1000;
// Colunas do set list; arquivos antigos têm 3 (sem "TOM").
inline constexpr int colunasMusicas = 4;
inline constexpr int colunasMusicasAntigo = 3;
// Valores da música depois das células de uma linha do set list: pular para a
// próxima, metrônomo, transposição, compasso inicial, metrônomo dobrado.
inline constexpr int valoresMusica = 5;
inline constexpr int larguraMinima = 60;
// Maior largura que a verificação aceita.
inline constexpr int larguraMaxima = 16777215;
inline constexpr double bpmMaximo = 1000.0;
inline constexpr double volumeDbMinimo = -60.1;
inline constexpr double volumeDbMaximo = 6.0;
inline constexpr int arquivoStandbyMaximo = 32768;
// Largura da coluna "TOM" do set list.
inline constexpr int larguraColunaTom = 32;

} // namespace TabelaProjeto
