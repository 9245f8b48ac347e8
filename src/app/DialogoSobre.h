#pragma once
// Diálogo "Sobre o Corvandale": a faixa de cabeçalho, o logotipo, a versão, uma
// linha de descrição e o endereço do site. Thread da interface.

#include <QPixmap>

class QDialog;
class QImage;
class QSize;
class QWidget;

// Endereço do site mostrado no diálogo.
extern const char* const enderecoSiteCorvandale;

// O diálogo pronto para exec(), filho de `pai`; o chamador o apaga.
QDialog* criarDialogoSobre(QWidget* pai);

// A faixa cobrindo 600 × 140 vezes a densidade (lados arredondados), cortada do
// centro, com a densidade marcada; nulo para imagem nula.
QPixmap prepararCabecalhoSobre(const QImage& imagem, qreal densidade);

// O logotipo cabendo no tamanho vezes a densidade, proporção mantida.
QPixmap prepararLogotipoSobre(const QImage& imagem, const QSize& tamanho, qreal densidade);
