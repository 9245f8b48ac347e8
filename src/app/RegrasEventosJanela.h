#pragma once
// Regras do filtro de eventos da janela principal: as teclas do transporte (Return ou
// Enter, Espaço, P) e quando valem, e a roda sobre um fader, pan, caixa de seleção ou
// campo numérico dentro de um painel que rola. Thread da interface.

class QKeyEvent;
class QObject;
class QWheelEvent;
class QWidget;

enum class ComandoTecla { Nenhum, Play, Stop, Partitura };

// A tecla e os modificadores: nenhum, ou só o do teclado numérico (o Enter dele vale).
ComandoTecla comandoDaTecla(const QKeyEvent* evento);

// Alguém entre o foco e a janela (exclusive) recebe texto: um campo de texto que não é
// só de leitura, um editor de texto, um campo numérico ou uma caixa de seleção. A
// tecla então vai a ele (um espaço digitado na busca é um espaço).
bool focoRecebeTexto(const QWidget* foco, const QWidget* janela);

// As teclas valem com a janela principal, uma janela de partitura ou a janela de vídeo
// ativa, e sem um menu aberto nem um diálogo modal na frente.
bool teclasDaJanelaValem(const QWidget* ativa, const QWidget* janela, const QWidget* janelaVideo);

// Fader, pan, caixa de seleção ou campo numérico; a barra de rolagem fica de fora.
bool controleComRoda(const QObject* objeto);

// Manda ao viewport da área de rolagem mais próxima uma cópia da roda, na posição
// local dele; sem área, o controle fica como está. O evento é sempre consumido.
void redirecionarRoda(QWidget* controle, QWheelEvent* evento);
