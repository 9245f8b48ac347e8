#pragma once
// As partes da janela que entram num projeto além das tabelas, achadas a partir
// do set list: o controle MIDI em qualquer lugar sob a janela dele e o painel do
// set list (com os canais master e metrônomo) quando é o pai da tabela.
// Thread da interface.

class ControleMidi;
class PainelMusicas;
class QTableWidget;

ControleMidi* controleMidiDaJanela(const QTableWidget* tabelaMusicas);
PainelMusicas* painelMusicasDaTabela(const QTableWidget* tabelaMusicas);
