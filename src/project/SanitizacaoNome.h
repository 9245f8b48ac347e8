#pragma once
// Nomes de arquivo e de pasta feitos a partir de textos do usuário: as regras do
// Windows valem em qualquer sistema, porque um pacote de música viaja entre eles.
// Sem estado; qualquer thread.

#include <QString>

// Controles U+0000..U+001F e < > : / \ | ? * " viram "_"; sem brancos nas pontas,
// no máximo 100 caracteres, sem pontos nem brancos no fim, "Musica" quando vazio e
// "_" na frente de um nome de dispositivo reservado (CON, PRN, AUX, NUL, COM1..9,
// LPT1..9, sozinho ou seguido de ponto). Aplicada de novo, não muda nada.
QString sanitizarNomeArquivo(const QString& nome);

// Nome de um arquivo dentro do pacote: a posição (a partir de 1), "_", o nome sem
// o último sufixo cortado a 70 caracteres e, quando há sufixo, "." e ele cortado a
// 16, cada parte cortada antes de sanitizada: um corte depois deixaria um branco no
// fim, e a importação recusa nomes que a sanitização mudaria.
QString nomeArquivoNoPacote(int posicao, const QString& origem);

// Nome da pasta da música importada: o sanitizado, com "_" na frente quando
// começa com ponto (senão a pasta nasceria oculta).
QString nomePastaMusica(const QString& nomeMusica);

// Nome proposto ao exportar: o texto da música com só os nove caracteres proibidos
// trocados por "_", seguido de ".cvdlm".
QString nomePropostoExportacao(const QString& nomeMusica);

// Os primeiros `maximo` caracteres sem partir um par substituto ao meio.
QString cortarSemPartir(const QString& texto, qsizetype maximo);
