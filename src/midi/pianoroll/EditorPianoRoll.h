#pragma once
// Diálogo modal de edição de um clipe MIDI: canal, compassos e notas numa
// GradePianoRoll. Não toca na célula, no mixer nem em porta MIDI: quem o abre
// lê clipeJson depois de Accepted e liga a pré-escuta. Thread da interface.

#include <QDialog>
#include <QJsonObject>
#include <QString>

class GradePianoRoll;
class QLabel;
class QSpinBox;

class EditorPianoRoll : public QDialog {
    Q_OBJECT

public:
    // clipe já normalizado; compasso "n/d" da música, repassado à grade.
    EditorPianoRoll(const QJsonObject& clipe, const QString& compasso, QWidget* parent = nullptr);

    // {"canal", "compassos", "notas"} como estão agora.
    QJsonObject clipeJson() const;
    // Texto vazio esconde a linha de aviso.
    void mostrarAviso(const QString& texto);
    // Cursor de reprodução em ticks; valor não finito é ignorado.
    void definirPosicaoReproducao(double pulsos);

    GradePianoRoll* grade() const { return m_grade; }

signals:
    void notaPreEscuta(int nota, int velocidade, int canal);

private:
    GradePianoRoll* m_grade = nullptr;
    QSpinBox* m_canal = nullptr;
    QSpinBox* m_compassos = nullptr;
    QLabel* m_aviso = nullptr;
};
