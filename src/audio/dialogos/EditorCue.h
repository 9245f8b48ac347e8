#pragma once
// Editor modal do texto de CUE de um clipe: botões que inserem pausas e guias no
// cursor e um resumo (compassos e tempos, ou o primeiro erro) refeito a cada mudança.
// Um texto com erro também pode ser salvo.
// Thread: interface do usuário.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

class EditorCue : public QDialog
{
    Q_OBJECT

public:
    // compasso é a fórmula da música ("4/4"), passada ao leitor de CUE como veio.
    EditorCue(const QString& texto, const QString& compasso, QWidget* pai = nullptr);
    ~EditorCue() override;

    QString texto() const;

private:
    void inserirNoCursor(const QString& token);
    void atualizarResumoCue();

    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_resumo = nullptr;
    QString m_compasso;
};
