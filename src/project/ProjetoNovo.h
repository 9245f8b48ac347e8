#pragma once
// O conteúdo de um projeto novo nos widgets da janela: uma música, quatro tracks
// de áudio vazias com os seus canais, canais master e metrônomo no padrão, a
// primeira célula de cada tabela selecionada e nenhum mapeamento MIDI.
// Thread da interface.
#include <QJsonArray>

class PainelMixers;
class QTableWidget;

// Os quatro canais do projeto novo, cada um com um "midiId" novo (UUID sem chaves).
QJsonArray configuracaoMixerProjetoNovo();

// mixer pode ser nulo; os canais master e metrônomo só mudam quando o set list
// está no seu painel.
void montarProjetoNovo(QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks, PainelMixers* mixer);
