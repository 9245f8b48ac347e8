#pragma once
// Carga de uma pasta de stems na música selecionada: cada WAV ou MP3 da pasta
// (sem subpastas) vai para a coluna de áudio cujo nome ou instrumento casa com o
// dele, e o BPM e o tom da música vêm dos nomes quando todos concordam. Os
// arquivos ficam onde estão. Thread da interface; as caixas rodam laços modais.

#include <QString>

#include <functional>

class QTableWidget;
class QWidget;

// A caixa de resumo do fim, com os avisos nos detalhes.
struct ResumoPastaAudios {
    QString titulo;
    QString texto;
    QString informativo;
    QString detalhes;
    bool aviso = false; // ícone de aviso em vez do de informação
};

// As caixas do comando; vazias usam as de verdade (os testes as trocam).
struct DialogosPastaAudios {
    std::function<void(QWidget* pai, const QString& titulo, const QString& texto)> informar;
    // true para "Sim".
    std::function<bool(QWidget* pai, const QString& titulo, const QString& texto)> perguntar;
    std::function<void(QWidget* pai, const ResumoPastaAudios& resumo)> resumir;
};

// Texto e duração de uma mensagem da barra de status.
using MostrarStatus = std::function<void(const QString& texto, int milissegundos)>;

// `tabelaMusicas` dá a música (a linha atual) e recebe BPM e tom; `tabelaTracks`
// recebe os arquivos na mesma linha. `janela` é o pai das caixas.
void carregarPastaAudios(QWidget* janela, QTableWidget* tabelaMusicas, QTableWidget* tabelaTracks,
                         const QString& pasta, const MostrarStatus& mostrarStatus,
                         const DialogosPastaAudios& dialogos = {});
