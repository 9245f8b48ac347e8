#pragma once
// Pastas-base de um projeto aberto (o objeto "explorer" do documento): cada pasta
// achada de novo pela forma relativa ao arquivo do projeto, no lugar guardado ou
// pela pergunta ao usuário; os clipes sob uma pasta achada em outro lugar passam
// para lá e o explorer recebe as pastas. Thread da interface; as perguntas rodam
// laços modais próprios.

#include <QString>

#include <functional>

class Explorer;
class QJsonObject;
class QTableWidget;
class QWidget;

// Relativo (um caminho guardado na forma do Windows, "D:/..." ou "\\host\...",
// conta como absoluto), diferente de ".." e sem começar por "../". Não olha mais
// nada: quem chama já trocou "\" por "/" e limpou o caminho.
bool caminhoRelativoSeguro(const QString& caminho);

// Caminho de `caminho` a partir da pasta `base`, calculado sobre os textos com
// "/" e limpos, sem tocar no disco: "." para a própria pasta; fora dela, um texto
// que caminhoRelativoSeguro recusa.
QString caminhoRelativoEntre(const QString& base, const QString& caminho);

// As duas perguntas de uma pasta que não existe; vazias usam as caixas de
// verdade (os testes as trocam por respostas prontas).
struct PerguntasPastaBase {
    // (janela, pasta guardada com separadores nativos) → true para "Localizar pasta...".
    std::function<bool(QWidget* pai, const QString& pastaNativa)> localizar;
    // (janela, pasta do projeto) → a pasta escolhida, vazia quando cancelado.
    std::function<QString(QWidget* pai, const QString& inicio)> escolherPasta;
};

// `pastas` é o "explorer" do documento (objeto vazio quando falta) e
// `caminhoProjeto` o arquivo sendo aberto. Sem "pastasBase" não vazio nada muda.
void resolverPastasBase(Explorer* explorer, QTableWidget* tabelaTracks, const QJsonObject& pastas,
                        const QString& caminhoProjeto, const PerguntasPastaBase& perguntas = {});
