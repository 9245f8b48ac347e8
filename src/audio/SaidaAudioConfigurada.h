#pragma once
// Uma saída configurada da interface e o vocabulário das rotas de áudio
// ("mono:%1", "stereo:%1"): o master e os seletores de rota do mixer saem daqui.

#include <QList>
#include <QString>

struct ParametrosAudio;

struct SaidaAudioConfigurada {
    QString chave;          // texto de rota da saída
    QString rotulo;         // o que o usuário vê
    int canalEsquerdo = 0;  // canal mono, ou lado esquerdo do par
    int canalDireito = -1;  // lado direito do par; -1 numa saída mono
};

// Saídas mono em ordem crescente, depois os pares estéreo em ordem crescente.
QList<SaidaAudioConfigurada> listarSaidasAudio(const ParametrosAudio& parametros);

// Rótulo de uma rota de saída; rotas que não são de saída dão "não configurada".
QString rotuloSaidaAudio(const QString& rota);
