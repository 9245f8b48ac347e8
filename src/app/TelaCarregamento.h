#pragma once
// Janela pequena, sem moldura, de progresso: logotipo, versão, texto da etapa e uma
// barra fina. Mostrada no início enquanto a janela principal é montada e ao abrir um
// projeto. O usuário não a fecha (Esc e outros rejects não fazem nada); some com
// accept() ou destruída. Thread da interface.

#include <QDialog>

class QLabel;
class QProgressBar;

class TelaCarregamento : public QDialog {
    Q_OBJECT

public:
    // modal: splash modal para o programa inteiro (início); senão diálogo modal só
    // para a janela pai (abertura de projeto).
    TelaCarregamento(QWidget* parent, bool modal);

    // Percentual limitado a 0..100. Visível, redesenha na hora: quem chama pode estar
    // segurando o laço de eventos.
    void definirProgresso(int percentual, const QString& texto);
    // Centrada na janela pai, ou sem pai na área livre da sua tela; mostra e desenha.
    void exibirCentralizada();

public slots:
    void reject() override;

private:
    QLabel* m_logotipo;
    QLabel* m_status;
    QProgressBar* m_barra;
};
