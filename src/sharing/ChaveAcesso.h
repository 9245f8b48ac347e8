#pragma once
// Chave de acesso do Remoto: exatamente 64 caracteres de 0-9, a-f, A-F.
#include <QString>

bool chaveValida(const QString& chave);

// 64 caracteres hexadecimais minúsculos da fonte aleatória segura do sistema.
QString gerarChave();
