#pragma once
// Diálogo de configuração de áudio: interface, taxa, buffer e saídas mono e estéreo,
// guardados com ConfiguracaoAudio::salvar. A consulta de dispositivos e o painel do
// driver rodam na thread de reprodução; enquanto isso o diálogo segue pintando, travado.
// Thread: interface do usuário, salvo consultarDispositivos (thread de reprodução).

#include "audio/DispositivoAsio.h"
#include "audio/ParametrosAudio.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;

// Perguntada antes de uma ação que pode interromper o áudio; true = seguir.
using ConfirmacaoInterrupcao = std::function<bool(QWidget* pai, const QString& acao)>;

// O que o diálogo chama do ASIO, sempre na thread de reprodução. Os testes trocam por
// funções próprias; o padrão é o ASIO de verdade.
struct AcessoAsio {
    std::function<QList<DispositivoAsio>(QString* erro)> listarDispositivos = listarDispositivosAsio;
    std::function<bool(const QString& driver, void* janela, QString* erro)> abrirPainel = abrirPainelAsio;
};

// Caixa de informação "ASIO" com OK; trocável para que testes não parem num laço modal.
using AvisoAsio = std::function<void(QWidget* pai, const QString& texto)>;

class DialogoAudio : public QDialog
{
    Q_OBJECT

public:
    // contextoAudio vive na thread de reprodução; nulo desliga a consulta e o painel.
    // Uma confirmação vazia deixa toda ação seguir.
    DialogoAudio(QWidget* pai, QObject* contextoAudio, ConfirmacaoInterrupcao confirmarInterrupcao,
                 AcessoAsio acesso = {});
    ~DialogoAudio() override;

    // Fecha como rejeitado só sem consulta em andamento.
    void reject() override;

    bool consultaEmAndamento() const { return m_consultaEmAndamento; }
    void definirAviso(AvisoAsio aviso);

private:
    void preencherInterface();
    void atualizarBotoes();
    ParametrosAudio lerDialogo() const;
    void consultarAsio(bool abrirPainel);
    // Thread de reprodução: não toca widget nem objeto compartilhado; devolve por valor.
    static void consultarDispositivos(const AcessoAsio& acesso, const ParametrosAudio& instantaneo, void* janela,
                                      const QPointer<DialogoAudio>& guarda, bool abrirPainel);
    void concluirConsulta(const QList<DispositivoAsio>& dispositivos, const QString& erro,
                          const ParametrosAudio& instantaneo, bool abrirPainel);
    void aplicar();
    void travarEntradas(bool travar);
    void marcarSaidas(const QSet<int>& mono, const QSet<int>& stereo);

    bool m_consultaEmAndamento = false;

    QPointer<QObject> m_contextoAudio;
    ConfirmacaoInterrupcao m_confirmarInterrupcao;
    AcessoAsio m_acesso;
    AvisoAsio m_aviso;

    QWidget* m_linhaInterface = nullptr;
    QComboBox* m_interface = nullptr;
    QPushButton* m_painel = nullptr;
    QPushButton* m_atualizar = nullptr;
    QComboBox* m_taxa = nullptr;
    QComboBox* m_buffer = nullptr;
    QLabel* m_status = nullptr;
    QListWidget* m_mono = nullptr;
    QListWidget* m_stereo = nullptr;
    QDialogButtonBox* m_botoes = nullptr;
};

// Abre o diálogo modal; true quando fechou por Aplicar (as configurações foram guardadas
// ou não mudaram), e o chamador pode religar o que a confirmação parou.
bool abrirDialogoAudio(QWidget* pai, QObject* contextoAudio, const ConfirmacaoInterrupcao& confirmarInterrupcao,
                       const AcessoAsio& acesso = {});
