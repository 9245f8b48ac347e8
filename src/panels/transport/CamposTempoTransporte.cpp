/*
 * Keeps the transport's BPM and time signature as text in two read-only line edits and derives the
 * BPM from TAP intervals. The field text is the stored value: getters read it back, while setters
 * and accepted taps rewrite it and emit the matching signal. Taps and definirBpm share the TAP
 * clock and interval list, so setting a BPM directly ends the current series.
 */
#include "panels/transport/CamposTempoTransporte.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QWidget>

#include <cmath>

namespace {

const char* const estiloCampo
    = "QLineEdit { background: #353535; color: #dddddd; border: 1px solid #555555; border-radius: 0px; padding: 0px; }";

} // namespace

CamposTempoTransporte::CamposTempoTransporte(QWidget* pai)
    : QObject(pai)
    , m_campoBpm(new QLineEdit(QStringLiteral("120"), pai))
    , m_campoCompasso(new QLineEdit(QStringLiteral("4/4"), pai))
    , m_validadorCompasso(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral("(?:[1-9]|[12][0-9]|3[0-2])/(?:1|2|4|8|16|32)")), m_campoCompasso))
{
    m_campoBpm->setObjectName(QStringLiteral("bpmTransporte"));
    m_campoBpm->setReadOnly(true);
    m_campoBpm->setFixedSize(64, 24);
    m_campoBpm->setAlignment(Qt::AlignCenter);
    m_campoBpm->setToolTip(QStringLiteral("BPM do transporte. O TAP altera somente este valor."));
    m_campoBpm->setStyleSheet(QString::fromLatin1(estiloCampo));

    m_campoCompasso->setReadOnly(true);
    m_campoCompasso->setFixedSize(46, 24);
    m_campoCompasso->setAlignment(Qt::AlignCenter);
    m_campoCompasso->setToolTip(QStringLiteral("Compasso do metrônomo. Não altera a música na tabela."));
    m_campoCompasso->setStyleSheet(m_campoBpm->styleSheet());
    m_campoCompasso->setValidator(m_validadorCompasso);

    // The text is checked again here, so an incomplete value such as "4/" is never announced.
    connect(m_campoCompasso, &QLineEdit::editingFinished, this, [this] {
        const QString texto = m_campoCompasso->text();
        if (compassoAceito(texto))
            emit compassoAlterado(texto);
    });
}

void CamposTempoTransporte::definirRelogio(const RelogioMs& relogio)
{
    m_relogioTap.definirRelogio(relogio);
    m_intervalosTap.clear();
}

double CamposTempoTransporte::bpm() const
{
    bool ok = false;
    // QString::toDouble lê sempre no locale C, com ponto decimal.
    const double valor = m_campoBpm->text().toDouble(&ok);
    return ok ? valor : 0.0;
}

QString CamposTempoTransporte::textoCompasso() const
{
    return m_campoCompasso->text();
}

void CamposTempoTransporte::definirBpm(double bpm)
{
    // This runs before the value is checked, so even a rejected BPM ends the series and the next
    // tap counts as a first one.
    m_relogioTap.invalidar();
    m_intervalosTap.clear();
    if (!std::isfinite(bpm) || bpm <= 0.0)
        return;
    // QString::number não usa o locale: o campo é sempre "97.5", nunca "97,5".
    m_campoBpm->setText(QString::number(bpm, 'g', 6));
    emit bpmAlterado(bpm);
}

bool CamposTempoTransporte::compassoAceito(const QString& texto) const
{
    // validate() takes non-const references, hence the copy. Only Acceptable passes; Intermediate
    // text does not.
    QString copia = texto;
    int posicao = 0;
    return m_validadorCompasso->validate(copia, posicao) == QValidator::Acceptable;
}

void CamposTempoTransporte::definirCompasso(const QString& compasso)
{
    // setText() bypasses the validator, so the result is checked afterwards: "33/4" or "3/5" falls
    // back to "4/4".
    m_campoCompasso->setText(compasso.trimmed());
    if (!compassoAceito(m_campoCompasso->text()))
        m_campoCompasso->setText(QStringLiteral("4/4"));
    emit compassoAlterado(m_campoCompasso->text());
}

void CamposTempoTransporte::registrarTap()
{
    if (!m_relogioTap.valido()) {
        m_relogioTap.iniciar();
        return;
    }
    const qint64 decorrido = m_relogioTap.decorrido();
    // Toque rápido demais: ignorado, o intervalo seguinte conta do toque anterior.
    if (decorrido < intervaloTapMinimoMs)
        return;
    // Restarting before the upper limit test makes a tap that comes too late the first tap of a
    // new series.
    m_relogioTap.reiniciar();
    if (decorrido > intervaloTapMaximoMs) {
        m_intervalosTap.clear();
        return;
    }
    m_intervalosTap.append(decorrido);
    if (m_intervalosTap.size() > intervalosTapNaMedia)
        m_intervalosTap.removeFirst();
    qint64 soma = 0;
    for (qint64 intervalo : m_intervalosTap)
        soma += intervalo;
    // The sum cannot be zero, as each stored interval is at least 100 ms. Intervals of 500, 480
    // and 520 give 3 * 60000 / 1500 = 120 BPM; the accepted range yields 24 to 600.
    const int bpm = static_cast<int>(std::llround(m_intervalosTap.size() * 60000.0 / double(soma)));
    // Written directly because definirBpm would clear the series on every tap.
    m_campoBpm->setText(QString::number(bpm));
    emit bpmAlterado(bpm);
}
