#pragma once
// Grava cada mensagem mostrada na barra de status com o prazo dela. O QStatusBar
// guarda o prazo num QTimer filho, que já está ligado quando messageChanged sai;
// sem prazo ele não existe, e o prazo gravado é 0.

#include <QList>
#include <QObject>
#include <QStatusBar>
#include <QString>
#include <QTimer>

struct MensagemStatus {
    QString texto;
    int prazoMs = 0;
    bool operator==(const MensagemStatus&) const = default;
};

inline char* toString(const MensagemStatus& m)
{
    return qstrdup(QStringLiteral("\"%1\" por %2 ms").arg(m.texto).arg(m.prazoMs).toUtf8().constData());
}

class GravadorStatus {
public:
    explicit GravadorStatus(QStatusBar* barra)
        : m_barra(barra)
    {
        m_conexao = QObject::connect(barra, &QStatusBar::messageChanged, barra, [this](const QString& texto) {
            if (texto.isEmpty())
                return;
            const QTimer* prazo = m_barra->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
            m_mensagens.append({texto, prazo && prazo->isActive() ? prazo->interval() : 0});
        });
    }
    ~GravadorStatus() { QObject::disconnect(m_conexao); }
    GravadorStatus(const GravadorStatus&) = delete;
    GravadorStatus& operator=(const GravadorStatus&) = delete;

    const QList<MensagemStatus>& mensagens() const { return m_mensagens; }
    int contar(const QString& texto) const
    {
        int n = 0;
        for (const MensagemStatus& m : m_mensagens)
            n += m.texto == texto ? 1 : 0;
        return n;
    }
    // A barra começa limpa, para que a mesma mensagem de novo também saia.
    void limpar()
    {
        m_barra->clearMessage();
        m_mensagens.clear();
    }

private:
    QStatusBar* m_barra;
    QMetaObject::Connection m_conexao;
    QList<MensagemStatus> m_mensagens;
};
