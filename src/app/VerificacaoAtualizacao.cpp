/*
 * Asks a configured https service for the latest version and hands a newer one to a callback.
 * verificarAtualizacao validates the base address, sends one GET and returns; the reply is
 * examined later by tratarRespostaAtualizacao, which calls the offer only when its checks all
 * pass. A failed check ends quietly. The network objects belong to the window, so its lifetime
 * bounds the operation.
 */
#include "app/VerificacaoAtualizacao.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSettings>
#include <QUrlQuery>
#include <QWidget>

const QString enderecoAtualizacaoPadrao = QStringLiteral("https://atualizacoes.corvandale.com.br/");
const QString plataformaAtualizacaoPadrao = QStringLiteral("windows");

namespace {

// In bytes. The read buffer, the early abort and the final size test share this limit and must
// keep agreeing.
constexpr qint64 maximoCorpo = 131072;
// Counts time without any bytes moving, not the total length of the transfer.
constexpr int prazoTransferenciaMs = 5000;

// QSettings cannot be copied, so the object has to be built directly in the return expression.
QSettings configuracoes()
{
    return QSettings(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
}

void tratarRespostaAtualizacao(QWidget* janela, QNetworkAccessManager* gerenciador, QNetworkReply* resposta,
                               const QUrl& base, const OfertaAtualizacao& oferta)
{
    // A resposta vai junto com o gerenciador, depois deste tratamento.
    gerenciador->deleteLater();
    // Redirects are not followed, so a 3xx reply arrives here and fails the test for 200.
    if (resposta->error() != QNetworkReply::NoError
        || resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200
        || resposta->bytesAvailable() > maximoCorpo)
        return;
    // Malformed JSON, or a top-level array, gives an empty object; "available" is then undefined
    // and the next test ends the check. The text "true" or the number 1 is refused as well, since
    // only a JSON boolean counts.
    const QJsonObject corpo = QJsonDocument::fromJson(resposta->readAll()).object();
    const QJsonValue disponivel = corpo.value(QStringLiteral("available"));
    if (!disponivel.isBool() || !disponivel.toBool())
        return;
    const QVersionNumber remota = lerVersao(corpo.value(QStringLiteral("version")).toString());
    const QVersionNumber local = lerVersao(QCoreApplication::applicationVersion());
    // Segments are compared as numbers, so 1.10.0 is newer than 1.9.0. An equal or older version
    // makes no offer, nor does a local version that lerVersao cannot read.
    if (remota.isNull() || local.isNull() || QVersionNumber::compare(remota, local) <= 0)
        return;
    // A missing "download_url" becomes an empty, invalid address, which paginaDownloadPermitida
    // refuses.
    const QUrl pagina(corpo.value(QStringLiteral("download_url")).toString(), QUrl::TolerantMode);
    if (!paginaDownloadPermitida(pagina, base))
        return;
    oferta(janela, remota, pagina);
}

} // namespace

QVersionNumber lerVersao(const QString& texto)
{
    QString limpo = texto.trimmed();
    if (limpo.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        limpo.remove(0, 1);
    qsizetype consumidos = 0;
    const QVersionNumber versao = QVersionNumber::fromString(limpo, &consumidos);
    // The whole text must be consumed: "v1.2.3" passes, "1.2.3-beta" stops after 5 of 10
    // characters and fails, and "1.2" fails for having two segments.
    if (consumidos != limpo.size() || versao.segmentCount() != 3)
        return {};
    return versao;
}

QUrl enderecoBaseAtualizacao(const QString& configurado)
{
    const QUrl base(configurado, QUrl::TolerantMode);
    const QString caminho = base.path();
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty()
        || !base.userInfo().isEmpty() || base.hasQuery() || base.hasFragment()
        || !(caminho.isEmpty() || caminho == QLatin1String("/")))
        return {};
    return base;
}

// The comparison is literal: with a base that has no port, a page with an explicit :443 is refused
// (443 against −1), and so is a subdomain of the base host.
bool paginaDownloadPermitida(const QUrl& pagina, const QUrl& base)
{
    // port() é −1 sem porta explícita dos dois lados.
    return pagina.isValid() && pagina.scheme() == QLatin1String("https") && pagina.host() == base.host()
        && pagina.port() == base.port() && pagina.userInfo().isEmpty();
}

QString enderecoAtualizacaoConfigurado()
{
    // The default applies only when the key is absent. A key stored as empty text comes back
    // empty, and enderecoBaseAtualizacao then turns the check off.
    return configuracoes().value(QStringLiteral("Atualizacao/enderecoBase"), enderecoAtualizacaoPadrao).toString();
}

QString plataformaAtualizacaoConfigurada()
{
    return configuracoes().value(QStringLiteral("Atualizacao/plataforma"), plataformaAtualizacaoPadrao).toString();
}

void oferecerAtualizacao(QWidget* janela, const QVersionNumber& versao, const QUrl& pagina)
{
    auto* caixa = new QMessageBox(QMessageBox::Information, QStringLiteral("Atualização disponível"),
                                  QStringLiteral("O Corvandale %1 está disponível.\nSua versão: %2.")
                                      .arg(versao.toString(), QCoreApplication::applicationVersion()),
                                  QMessageBox::NoButton, janela);
    caixa->setTextFormat(Qt::PlainText);
    QPushButton* abrir = caixa->addButton(QStringLiteral("Abrir página de download"), QMessageBox::AcceptRole);
    // As the only button with the reject role, this is the one Esc stands for, so dismissing the
    // box does not open the page.
    caixa->addButton(QStringLiteral("Mais tarde"), QMessageBox::RejectRole);
    caixa->setAttribute(Qt::WA_DeleteOnClose);
    // O programa segue enquanto a oferta está na tela.
    caixa->setModal(false);
    // The page is captured by value because this function has already returned when the click
    // comes.
    QObject::connect(caixa, &QMessageBox::buttonClicked, caixa, [abrir, pagina](QAbstractButton* botao) {
        if (botao == abrir)
            QDesktopServices::openUrl(pagina);
    });
    caixa->show();
}

void verificarAtualizacao(QWidget* janela, OfertaAtualizacao oferta)
{
    const QUrl base = enderecoBaseAtualizacao(enderecoAtualizacaoConfigurado());
    if (base.isEmpty())
        return;
    // The leading slash makes this path replace the one in the base, so a longer base path would
    // be lost; enderecoBaseAtualizacao accepts only an empty one or "/".
    QUrl endereco = base.resolved(QUrl(QStringLiteral("/api/v1/app/latest-version")));
    QUrlQuery consulta;
    // Codificado aqui: um "&" ou "=" na configuração não vira outro item da consulta.
    consulta.addQueryItem(QStringLiteral("platform"),
                          QString::fromLatin1(QUrl::toPercentEncoding(plataformaAtualizacaoConfigurada())));
    endereco.setQuery(consulta);

    QNetworkRequest pedido(endereco);
    pedido.setRawHeader("Accept", "application/json");
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    pedido.setTransferTimeout(prazoTransferenciaMs);

    auto* gerenciador = new QNetworkAccessManager(janela);
    QNetworkReply* resposta = gerenciador->get(pedido);
    // Um byte a mais que o limite: é por ele que um corpo grande demais se mostra.
    resposta->setReadBufferSize(maximoCorpo + 1);
    // abort() makes the reply emit finished with an error, so an oversized body still reaches the
    // handler below and its manager is released there.
    QObject::connect(resposta, &QNetworkReply::readyRead, resposta, [resposta] {
        if (resposta->bytesAvailable() > maximoCorpo)
            resposta->abort();
    });
    // With the window as context, its destruction drops this connection, so the captured pointers
    // are not used after it is gone.
    QObject::connect(resposta, &QNetworkReply::finished, janela,
                     [janela, gerenciador, resposta, base, oferta = std::move(oferta)] {
                         tratarRespostaAtualizacao(janela, gerenciador, resposta, base, oferta);
                     });
}
