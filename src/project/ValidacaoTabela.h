#pragma once
// Verificação completa de uma TabelaProjeto (TabelaProjeto.h) antes que ela toque
// numa tabela. Funções puras sobre o JSON: respondem sim ou não, sem texto; quem
// chama escolhe a mensagem. Aceitam mais do que a escrita produz (set lists
// antigos de 3 colunas ou com menos valores de música, "pitch" nos clipes) e
// limitam todo número que vira dado de item, para que a restauração converta
// sem novas verificações. Qualquer thread.

#include <QJsonArray>

class QJsonObject;
class QJsonValue;

// `musicas`: variante do set list ("musicas" do documento); falso para "tracks".
bool validarEstruturaTabela(const QJsonObject& tabela, bool musicas);

// "preservarFormantes" ausente, ou uma lista de booleanos do tamanho de "colunas".
bool validarPreservarFormantes(const QJsonObject& tabela);

// "grupos" contra "tipos": colunas de grupo com id único e não vazio e "pai"
// vazio, as outras sem id, e todo "pai" nomeando um grupo (o membro pode vir antes).
bool validarGruposTracks(const QJsonObject& tabela);

// Uma entrada de "dados"; `tipos` é o "tipos" da tabela, vazio quando ausente.
bool validarLinhaTabela(const QJsonValue& linha, int colunas, bool musicas, const QJsonArray& tipos);
