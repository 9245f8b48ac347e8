#pragma once
// Se dois caminhos de arquivo que diferem só na caixa das letras são o mesmo.
// No Windows o sistema de arquivos ignora a caixa (C:/Audio e c:/audio são uma
// pasta); no Linux são duas. Comparações, deduplicação e chaves de caminho passam
// por aqui, e nunca por uma caixa fixa. Sem estado, qualquer thread.

#include <QtGlobal>

constexpr Qt::CaseSensitivity caixaCaminhos()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}
