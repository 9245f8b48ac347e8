#pragma once
// Cópia de um trecho entre dois arquivos abertos feita pelo núcleo
// (copy_file_range), sem passar os bytes pela memória do processo: é o que o cp
// faz, e a cópia das mídias de um pacote de música fica no mesmo passo dele. Sem
// estado; qualquer thread.

#include <QtGlobal>

// Copia até `bytes` da posição `posOrigem` de `origem` para a posição
// `posDestino` de `destino` (descritores), sem mexer nas posições deles. Devolve
// os bytes copiados (0 no fim da origem) ou -1 quando o núcleo não fez a cópia
// (sistemas de arquivos diferentes, tipo sem suporte, erro de E/S): quem chama
// copia esse trecho do jeito comum, que dá o próprio erro se for o caso.
qint64 copiarNoNucleo(int origem, qint64 posOrigem, int destino, qint64 posDestino, qint64 bytes);
