#pragma once
// Cópia de bytes entre dois dispositivos em blocos de 1 MiB, com os eventos
// pendentes tratados antes de cada bloco (a janela repinta e o "Cancelar" do
// diálogo de progresso funciona). Usada pela exportação e pela importação de
// músicas. Thread da interface.

#include <QString>
#include <QtGlobal>

class QIODevice;
class QProgressDialog;

namespace CopiaEmBlocos {
inline constexpr qint64 tamanhoBloco = 1048576;
} // namespace CopiaEmBlocos

// Mensagem de um bloco lido vazio ou escrito pela metade.
QString mensagemFalhaCopia();

// Copia exatamente `bytes` da posição atual de `origem` para `destino`. Falso com
// `erro` preenchido numa leitura vazia ou numa escrita curta; falso com `erro`
// intocado quando o usuário cancelou no diálogo (que pode ser nulo).
bool copiarEmBlocos(QIODevice* origem, QIODevice* destino, qint64 bytes, QProgressDialog* progresso, QString* erro);
