#pragma once
// Regras do set list que não dependem de widget: leitura do BPM digitado, o
// tom aceito pela coluna "TOM", cores do pulso e do texto e a conta da soltura
// de uma linha arrastada. Thread da interface.

#include <QColor>
#include <QString>
#include <QVariant>

namespace RegrasMusicas {

// O texto do BPM com vírgula ou ponto decimal; 0 quando não é um número finito.
double lerBpmTexto(const QString& texto);
// O BPM do texto quando serve de referência (acima de 0 e até 1000), senão 0.
double bpmReferenciaDoTexto(const QString& texto);
// Valor proposto pelo diálogo do BPM original: o guardado, senão o da célula,
// senão 120.
double bpmOriginalProposto(double bpmOriginal, const QString& textoBpm);

// Nota opcional (letra ou solfejo), acidente opcional e "m" de menor.
QString padraoTom();
bool tomAceito(const QString& texto);
// ♯ vira "#", ♭ vira "b" e a primeira letra sobe para maiúscula.
QString normalizarTom(const QString& texto);

// Cor guardada num papel de cor: QColor ou, vinda de setBackground, QBrush;
// inválida quando não há cor.
QColor corDoPapel(const QVariant& valor);
// Branco sobre cores escuras (luminosidade abaixo de 128), preto nas demais.
QColor corTextoParaFundo(const QColor& fundo);
// Mistura do preenchimento com o vermelho do pulso, `pulso` limitado a 0..1.
QColor corPulsada(const QColor& preenchimento, double pulso);

// Posição visual final de uma linha que estava em `de` e foi solta antes da
// vaga visual `vaga` (0 = antes da primeira, `linhas` = depois da última).
int posicaoSoltura(int de, int vaga, int linhas);

} // namespace RegrasMusicas
