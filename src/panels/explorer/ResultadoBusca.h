#pragma once
// Um acerto da busca do explorer, passado por valor da thread de busca à da interface.

#include <QString>
#include <QtGlobal>

struct ResultadoBusca {
    QString caminho;    // absoluto, com "/"
    QString pastaBase;  // a pasta da lista da busca cujo percurso o achou
    bool pasta = false;
    QString sufixo;     // minúsculo; vazio para pastas
    qint64 tamanho = -1; // bytes; -1 para pastas
};
