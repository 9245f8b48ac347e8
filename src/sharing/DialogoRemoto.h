#pragma once
// Diálogo Remoto: liga e desliga o compartilhamento da partitura, escolhe a porta,
// mostra o link e o QR Code, copia o link e renova a chave. Feito a cada abertura
// pelo CompartilhamentoPartitura e sem estado além dos seus widgets. Thread: interface.
#include <QDialog>

class CompartilhamentoPartitura;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class DialogoRemoto : public QDialog
{
    Q_OBJECT
public:
    DialogoRemoto(CompartilhamentoPartitura& compartilhamento, QWidget* pai);

    void alternarRemoto(bool ligado);
    void atualizarEstadoRemoto();
    void atualizarQrCode();

private:
    void copiarEndereco();
    void renovarChave();

    CompartilhamentoPartitura& compartilhamento;
    QCheckBox* chaveAtivar = nullptr;
    QSpinBox* caixaPorta = nullptr;
    QLineEdit* campoLink = nullptr;
    QLabel* rotuloQr = nullptr;
    QPushButton* botaoCopiar = nullptr;
};
