#pragma once
// Troca de nome de uma pasta que nunca substitui o destino. O rename(2) comum
// troca no lugar uma pasta vazia que já exista ali (o QDir::rename cai nele
// quando o pedido sem substituição falha), e quem criou aquela pasta a perderia.
// Sem estado; qualquer thread.

#include <QString>

// renameat2 com RENAME_NOREPLACE; onde o sistema de arquivos não o conhece
// (EINVAL), moverPorVinculos. Falso, com o texto do sistema em `erro`, quando o
// destino já existe ou a troca falha; a origem fica como estava.
bool renomearSemSubstituir(const QString& origem, const QString& destino, QString* erro);

// `origem` é uma pasta só de arquivos: cria `destino` (falha se ele já existe),
// vincula nele cada arquivo (link) e só então os desvincula da origem (unlink),
// que some no fim. Um vínculo que falha desfaz os já feitos e apaga `destino`.
bool moverPorVinculos(const QString& origem, const QString& destino, QString* erro);

// Modo de uma pasta nova comum (0777 sem os bits da umask) na pasta dada; a
// pasta temporária de onde ela veio nasceu 0700.
bool aplicarModoPastaComum(const QString& pasta, QString* erro);
