#pragma once
// Busca de música no set list: termos em qualquer ordem, comparados sem acentos nem
// caixa; "Próxima" e "Anterior" andam pelos resultados na ordem visual, dando a volta.
// Thread da interface.

#include <QList>
#include <QString>
#include <QStringList>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

// Decomposição canônica sem as marcas (acentos), depois o case folding: Coração,
// CORACAO e coracao dão o mesmo texto.
QString dobrarTextoBusca(const QString& texto);

// Os termos do campo, já dobrados; os que dobram para vazio ficam de fora.
QStringList termosBusca(const QString& texto);

// Linhas lógicas cujo nome (coluna 0) contém todos os termos, na ordem visual.
QList<int> linhasCorrespondentes(const QTableWidget* musicas, const QStringList& termos);

// O que os tratadores do diálogo compartilham enquanto ele está aberto.
struct ContextoBusca {
    QLineEdit* campo = nullptr;
    QTableWidget* musicas = nullptr;
    QPushButton* anterior = nullptr;
    QPushButton* proxima = nullptr;
    QLabel* resultado = nullptr;
};

// direcao 0: o primeiro resultado; +1 o seguinte; −1 o anterior.
void atualizarBusca(const ContextoBusca& contexto, int direcao);

// O diálogo pronto, ligado, com a primeira atualização feita e o foco no campo, mas
// ainda não executado; quem chama o executa e apaga.
QDialog* criarDialogoBuscaMusica(QWidget* pai, QTableWidget* musicas);
