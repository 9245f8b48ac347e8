#pragma once
// A lista de projetos recentes ("Projeto/recentes") e a pasta em que os diálogos
// de projeto começam ("Projeto/ultimaPastaDialogo"). No Linux os caminhos são
// comparados exatamente: maiúsculas contam, e o caminho canônico já junta links e
// formas com "..". Thread da interface, como todo acesso às configurações.
#include <QString>
#include <QStringList>

namespace ProjetosRecentes {
inline constexpr int maximo = 10;
}

// Sufixo (depois do último ponto do nome do arquivo) "cvdl", sem olhar maiúsculas.
bool ehArquivoProjeto(const QString& caminho);

// Canônico, ou absoluto quando o arquivo não existe; sempre limpo (sem "." nem
// ".." nem separadores dobrados).
QString normalizarCaminhoRecente(const QString& caminho);

// A lista nova: caminho normalizado na frente, depois os guardados normalizados,
// sem repetidos, até o máximo. Fora de ".cvdl", os guardados como estão.
QStringList incluirProjetoRecente(const QStringList& guardados, const QString& caminho);

QStringList lerProjetosRecentes();
// Registra o projeto no topo da lista guardada; um caminho fora de ".cvdl" não muda nada.
void registrarProjetoRecente(const QString& caminho);
// Tira da lista guardada toda entrada igual ao caminho.
void removerProjetoRecente(const QString& caminho);

// Texto da entrada no menu: separadores nativos e "&" dobrado, para aparecer como é.
QString textoMenuRecente(const QString& caminho);

// A pasta do projeto atual quando existe; senão a última guardada, quando existe;
// senão a pasta de documentos do usuário.
QString pastaInicialDialogo(const QString& caminhoProjeto);
// Guarda a pasta absoluta do arquivo como início dos próximos diálogos.
void guardarPastaDialogo(const QString& caminhoArquivo);
