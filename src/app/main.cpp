// Ponto de entrada do Corvandale.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvandale"));
    QApplication::setApplicationName(QStringLiteral("Corvandale"));
    QApplication::setApplicationVersion(QStringLiteral("1.5.0"));

    // A tradução do Qt só é instalada quando carrega; a falha é silenciosa.
    auto* traducao = new QTranslator(&app);
    if (traducao->load(QStringLiteral(":/translations/qtbase_pt_BR.qm")))
        QApplication::installTranslator(traducao);
    else
        delete traducao;

    QMainWindow janela;
    janela.setObjectName(QStringLiteral("janelaPrincipalCorvandale"));
    janela.setWindowTitle(QStringLiteral("Projeto sem nome * - Corvandale"));
    janela.resize(1280, 800);
    janela.show();
    return app.exec();
}
