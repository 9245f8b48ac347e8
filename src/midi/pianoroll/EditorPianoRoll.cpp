#include "midi/pianoroll/EditorPianoRoll.h"

#include "midi/ClipeMidi.h"
#include "midi/pianoroll/GradePianoRoll.h"
#include "midi/pianoroll/VelocidadeArrastavel.h"
#include "panels/model/IconeAplicativo.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// "1/4" a "1/32", com o passo em ticks (uma semibreve dividida pelo número).
void adicionarDivisoes(QComboBox* caixa)
{
    for (int divisor : {4, 8, 16, 32})
        caixa->addItem(QStringLiteral("1/%1").arg(divisor), 4 * ClipeMidi::ticksPorSeminima / divisor);
}

} // namespace

EditorPianoRoll::EditorPianoRoll(const QJsonObject& clipe, const QString& compasso, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Piano Roll MIDI"));
    setWindowIcon(iconeAplicativo());
    resize(1000, 650);

    auto* layout = new QVBoxLayout(this);
    auto* controles = new QHBoxLayout;
    layout->addLayout(controles);

    m_canal = new QSpinBox(this);
    m_canal->setRange(ClipeMidi::canalMinimo, ClipeMidi::canalMaximo);
    m_canal->setValue(clipe.value(QLatin1String("canal")).toInt(ClipeMidi::canalPadrao));
    m_compassos = new QSpinBox(this);
    m_compassos->setRange(ClipeMidi::compassosMinimo, ClipeMidi::compassosMaximo);
    m_compassos->setValue(clipe.value(QLatin1String("compassos")).toInt(ClipeMidi::compassosPadrao));

    auto* caixaGrade = new QComboBox(this);
    adicionarDivisoes(caixaGrade);
    caixaGrade->setCurrentIndex(2);
    auto* caixaNota = new QComboBox(this);
    caixaNota->addItem(QStringLiteral("Igual à grade"), 0);
    adicionarDivisoes(caixaNota);
    caixaNota->setToolTip(QStringLiteral("Duração das novas notas"));
    caixaNota->setCurrentIndex(0);

    auto* velocidade = new VelocidadeArrastavel(this);
    velocidade->setRange(ClipeMidi::velocidadeMinima, ClipeMidi::velocidadeMaxima);
    velocidade->setValue(100);
    velocidade->setToolTip(
        QStringLiteral("Arraste para cima para aumentar ou para baixo para diminuir. Clique para digitar."));

    controles->addWidget(new QLabel(QStringLiteral("Canal MIDI"), this));
    controles->addWidget(m_canal);
    controles->addWidget(new QLabel(QStringLiteral("Compassos"), this));
    controles->addWidget(m_compassos);
    controles->addWidget(new QLabel(QStringLiteral("Grade"), this));
    controles->addWidget(caixaGrade);
    controles->addWidget(new QLabel(QStringLiteral("Nota"), this));
    controles->addWidget(caixaNota);
    controles->addWidget(new QLabel(QStringLiteral("Velocidade"), this));
    controles->addWidget(velocidade);
    controles->addStretch();

    m_grade = new GradePianoRoll(clipe, compasso, this);
    layout->addWidget(m_grade, 1);

    auto* dicas = new QLabel(QStringLiteral("Clique: inserir · Arraste: mover · Borda direita: duração · "
                                            "Ctrl+clique: seleção múltipla · Delete/clique direito: excluir · "
                                            "Ctrl+C/V: copiar/colar"),
                             this);
    dicas->setWordWrap(true);
    layout->addWidget(dicas);

    m_aviso = new QLabel(this);
    m_aviso->setWordWrap(true);
    m_aviso->setStyleSheet(QStringLiteral("color: #e6b566;"));
    m_aviso->hide();
    layout->addWidget(m_aviso);

    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    botoes->button(QDialogButtonBox::Save)->setText(QStringLiteral("Salvar"));
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    layout->addWidget(botoes);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);

    GradePianoRoll* grade = m_grade;
    connect(m_compassos, &QSpinBox::valueChanged, this, [grade](int valor) {
        grade->compassos = valor;
        grade->atualizarBarrasRolagem();
        grade->viewport()->update();
    });
    connect(caixaGrade, &QComboBox::currentIndexChanged, this, [grade, caixaGrade](int indice) {
        grade->grade = caixaGrade->itemData(indice).toInt();
        grade->viewport()->update();
    });
    connect(caixaNota, &QComboBox::currentIndexChanged, this,
            [grade, caixaNota](int indice) { grade->duracaoNovasNotas = caixaNota->itemData(indice).toInt(); });
    connect(velocidade, &QSpinBox::valueChanged, grade, &GradePianoRoll::definirVelocidade);
    grade->aoPreEscutar = [this](int nota, int valor) { emit notaPreEscuta(nota, valor, m_canal->value()); };
    grade->aoEscolherVelocidade = [grade, velocidade](int valor) {
        // Sem o sinal da caixa: mostrar a velocidade da nota clicada não a
        // espalha pelas outras selecionadas.
        const QSignalBlocker bloqueio(velocidade);
        velocidade->setValue(valor);
        grade->velocidadeAtual = valor;
    };
}

QJsonObject EditorPianoRoll::clipeJson() const
{
    return QJsonObject{{QStringLiteral("canal"), m_canal->value()},
                       {QStringLiteral("compassos"), m_compassos->value()},
                       {QStringLiteral("notas"), m_grade->notasJson()}};
}

void EditorPianoRoll::mostrarAviso(const QString& texto)
{
    m_aviso->setText(texto);
    m_aviso->setVisible(!texto.isEmpty());
}

void EditorPianoRoll::definirPosicaoReproducao(double pulsos)
{
    if (!std::isfinite(pulsos))
        return;
    m_grade->posicaoReproducao = pulsos;
    m_grade->viewport()->update();
}
