#pragma once
// Importação de um pacote de música (PacoteMusica.h) no projeto aberto: a música
// entra logo depois da selecionada, os clipes nas colunas de mesmo tipo e nome
// (as que faltam criadas à direita, se o usuário quiser), o mixer das colunas
// criadas vem do pacote, e as mídias são religadas (pacote só de dados) ou
// desempacotadas numa pasta nova dentro de uma pasta-base (pacote completo). Nada
// do projeto nem do disco muda até que toda verificação tenha passado e todo
// arquivo esteja no lugar. Thread da interface.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Explorer;
class PainelMixers;
class QTableWidget;
class QWidget;

// As perguntas da importação, trocáveis para que os testes não parem num laço
// modal; uma função vazia usa o diálogo de verdade.
struct PerguntasImportacao {
    enum class NovasTracks { Cancelar, NaoCriar, Criar };
    // "Tracks da música importada": `novas` colunas sem par no projeto.
    std::function<NovasTracks(QWidget* janela, int novas)> novasTracks;
    // "Importar música completa": o índice da opção escolhida, ou -1.
    std::function<int(QWidget* janela, const QStringList& opcoes)> escolherDestino;
    // "Pasta para os arquivos da música": a pasta escolhida, ou vazio.
    std::function<QString(QWidget* janela, const QString& inicio)> escolherPasta;
    // "Pasta já existente", com a pasta que vai receber os arquivos.
    std::function<void(QWidget* janela, const QString& pastaMusica)> avisarPastaExistente;
};

// Importa o pacote `caminho` nas duas tabelas do projeto e devolve a linha lógica
// da música nova (a mesma nas duas); -1 com o motivo em `erro`, ou -1 com `erro`
// vazio quando o usuário cancelou. `mixers` pode ser nulo (o mixer fica como
// está); `explorer` dá as pastas-base e pode ganhar uma; `pastaProjeto` é a pasta
// do arquivo do projeto, ou vazia; `janela` é o pai de todo diálogo.
int importarPacoteMusica(const QString& caminho, QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks,
                         PainelMixers* mixers, Explorer* explorer, const QString& pastaProjeto, QWidget* janela,
                         QString* erro, const PerguntasImportacao& perguntas = {});

// Coluna do projeto que recebe cada coluna do pacote, ou -1 (track nova): a
// primeira ainda livre, na ordem lógica, com item de cabeçalho, o mesmo tipo e o
// mesmo nome exato; vídeo e partitura casam só pelo tipo.
QList<int> mapearColunasPacote(const QTableWidget* pacote, const QTableWidget* projeto);
