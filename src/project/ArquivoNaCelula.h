#pragma once
// Um arquivo ativado no explorer vai para a célula atual do grid de tracks quando
// cabe no tipo da coluna. Não abre nem testa o arquivo: um caminho que não existe
// entra e a verificação de ausentes o marca depois. Thread da interface.

#include <QString>

class QTableWidget;

struct MensagemBarraStatus {
    QString texto;
    int milissegundos = 0;
};

// A mensagem da barra de status do resultado, de sucesso ou do motivo de nada ter mudado.
MensagemBarraStatus carregarAudioNaCelula(QTableWidget* tabelaTracks, const QString& caminho);
