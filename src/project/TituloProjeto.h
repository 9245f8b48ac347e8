#pragma once
// O título da janela principal: nome do projeto, marca de não salvo e o nome do
// programa. Sem estado, qualquer thread.
#include <QString>

// "%1%2 - Corvandale": o nome do arquivo sem o último sufixo, ou "Projeto sem
// nome" sem arquivo; a marca " *" sem arquivo ou com alterações.
QString tituloJanelaProjeto(const QString& caminhoProjeto, bool alterado);
