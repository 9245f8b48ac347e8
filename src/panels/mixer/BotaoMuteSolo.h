#pragma once
// Botão Mute ou Solo de um canal. Ctrl + clique esquerdo não alterna o botão:
// soltar dentro dele chama `limparTodos` (o canal limpa os mutes ou solos de
// todas as tracks). Thread da interface.

#include <QToolButton>

#include <functional>

class BotaoMuteSolo : public QToolButton {
    Q_OBJECT

public:
    explicit BotaoMuteSolo(QWidget* parent = nullptr);

    std::function<void()> limparTodos;

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    bool m_cliqueCtrl = false;
};
