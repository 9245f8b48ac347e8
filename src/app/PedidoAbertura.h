#pragma once
// Regras dos arquivos que chegam de fora para abrir: o argumento da linha de comando
// e o pedido entregue por uma segunda cópia. Funções puras.

#include "platform/janela/PedidoAberturaArquivo.h"

#include <QString>
#include <QStringList>

// Projeto ou pacote de música: o sufixo (depois do último ponto do nome), em
// minúsculas, é "cvdl" ou "cvdlm". "show.cvdl.bak" não é.
bool ehArquivoDeAbertura(const QString& caminho);

// Só o primeiro argumento depois do programa conta; volta absoluto quando é projeto
// ou pacote, vazio senão.
QString arquivoDaLinhaDeComando(const QStringList& argumentos);

enum class ResultadoPedidoAbertura {
    NaoTratado, // fora do formato: fica para o tratamento padrão
    Ignorado,   // tratado, mas não se abre nada
    Abrir,
};

struct InterpretacaoPedidoAbertura {
    ResultadoPedidoAbertura resultado = ResultadoPedidoAbertura::NaoTratado;
    QString caminho; // como veio, só com Abrir
};

// Nulo, etiqueta estranha, sem texto, tamanho ímpar ou fora de 2..65536: não tratado.
// Uma unidade zero final sai; zero no meio ou sufixo que não é de abertura: ignorado.
InterpretacaoPedidoAbertura interpretarPedidoAbertura(const PedidoAberturaArquivo* pedido);
