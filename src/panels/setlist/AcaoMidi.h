#pragma once
// Nome de aprendizado MIDI de um controle do set list: o ControleMidi age em
// todo widget que carrega "midiAcao" e mostra "midiNome" nos seus textos.

#include <QString>
#include <QWidget>

inline void definirAcaoMidi(QWidget* controle, const QString& acao, const QString& nome)
{
    controle->setProperty("midiAcao", acao);
    controle->setProperty("midiNome", nome);
}
