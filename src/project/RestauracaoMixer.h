#pragma once
// Canais do mixer de um projeto aberto: refeitos a partir do grid já restaurado e
// com os estados salvos aplicados, com as linhas de diagnóstico na saída de
// depuração, inclusive o retrato um segundo depois. Thread da interface.

class PainelMixers;
class QJsonValue;
class QTableWidget;

// Refaz os canais pelo grid; quando `mixer` (o "mixer" do documento) é uma lista,
// aplica os estados e agenda o retrato de 1000 ms, que não acontece se o painel
// for destruído antes. Sem lista, nada é impresso nem aplicado.
void restaurarMixerDoProjeto(PainelMixers* painel, QTableWidget* tabelaTracks, const QJsonValue& mixer);
