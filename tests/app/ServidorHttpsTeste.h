/*
 * Builds a short-lived key and certificate in memory, gives them to a QSslServer and makes that
 * certificate the default authority list of the process, so TLS clients using the default
 * configuration accept the connection. Each connection gathers bytes until the blank line that
 * ends the headers, records them in pedidos, then gets resposta and is closed. The test calls
 * iniciar first, and resposta has to be filled before the request arrives.
 */
#pragma once
// Servidor HTTPS de teste em 127.0.0.1 com um certificado autoassinado feito na hora
// (OpenSSL), que o cliente passa a aceitar como autoridade. Guarda a cabeça de cada
// pedido e responde a todos com a mesma resposta crua; com `reter`, não responde.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace certificado_teste {

// BIO_get_mem_data only lends a pointer into the BIO's own memory; the QByteArray copies the
// bytes, so the result outlives the BIO.
inline QByteArray lerBio(BIO* bio)
{
    char* dados = nullptr;
    const long tamanho = BIO_get_mem_data(bio, &dados);
    return QByteArray(dados, qsizetype(tamanho));
}

// Chave EC P-256 e certificado de um dia para 127.0.0.1 e localhost.
inline bool gerar(QSslCertificate* certificado, QSslKey* chave)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> par(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
    if (!par || !x509)
        return false;
    // The field counts from zero: 2 means X.509 v3, the version that allows the extensions added
    // below.
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
    // Validity starts an hour in the past, so a clock slightly behind does not see a certificate
    // that is not valid yet.
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), 24 * 3600);
    X509_set_pubkey(x509.get(), par.get());
    X509_NAME* nome = X509_get_subject_name(x509.get());
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    // Issuer equal to subject, together with signing by its own key, makes the certificate
    // self-signed.
    X509_set_issuer_name(x509.get(), nome);
    X509V3_CTX contexto;
    X509V3_set_ctx_nodb(&contexto);
    X509V3_set_ctx(&contexto, x509.get(), x509.get(), nullptr, nullptr, 0);
    // The alternative names let the client match the host it connected to, by IP or by name;
    // CA:TRUE lets the same certificate act as the authority that vouches for it.
    for (const auto& [nid, valor] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extensao = X509V3_EXT_conf_nid(nullptr, &contexto, nid, valor);
        if (!extensao)
            return false;
        // X509_add_ext stores a copy, so the extension made here still has to be freed.
        X509_add_ext(x509.get(), extensao, -1);
        X509_EXTENSION_free(extensao);
    }
    // Signing comes after every field and extension is set, because the signature covers them all;
    // a later change would invalidate it.
    if (X509_sign(x509.get(), par.get(), EVP_sha256()) == 0)
        return false;

    std::unique_ptr<BIO, decltype(&BIO_free)> bioCert(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bioChave(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(bioCert.get(), x509.get());
    // No cipher is given, so the PEM is unencrypted and QSslKey reads it without a passphrase.
    PEM_write_bio_PrivateKey(bioChave.get(), par.get(), nullptr, nullptr, 0, nullptr, nullptr);
    *certificado = QSslCertificate(lerBio(bioCert.get()), QSsl::Pem);
    *chave = QSslKey(lerBio(bioChave.get()), QSsl::Ec, QSsl::Pem);
    return !certificado->isNull() && !chave->isNull();
}

} // namespace certificado_teste

class ServidorHttpsTeste : public QObject {
public:
    QByteArray resposta;
    bool reter = false;
    QList<QByteArray> pedidos;

    // Gera o certificado, escuta numa porta livre e o põe entre as autoridades do
    // cliente (a configuração padrão do processo).
    bool iniciar()
    {
        QSslCertificate certificado;
        QSslKey chave;
        if (!certificado_teste::gerar(&certificado, &chave))
            return false;
        QSslConfiguration servidorTls = QSslConfiguration::defaultConfiguration();
        servidorTls.setLocalCertificate(certificado);
        servidorTls.setPrivateKey(chave);
        servidor.setSslConfiguration(servidorTls);
        QSslConfiguration clienteTls = QSslConfiguration::defaultConfiguration();
        // Replaces the authority list instead of adding to it: clients using the default
        // configuration then accept only chains ending in this certificate.
        clienteTls.setCaCertificates({certificado});
        QSslConfiguration::setDefaultConfiguration(clienteTls);
        // One signal may stand for several waiting connections, hence the loop until the queue is
        // empty.
        connect(&servidor, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* conexao = servidor.nextPendingConnection())
                atender(conexao);
        });
        return servidor.listen(QHostAddress::LocalHost, 0);
    }

    quint16 porta() const { return servidor.serverPort(); }

    // Each header in `extras` must end in CRLF, since Content-Length follows directly. For status
    // 200 and body "{}" the result starts with "HTTP/1.1 200 X" and carries Content-Length: 2.
    static QByteArray montar(int status, const QByteArray& corpo, const QByteArray& extras = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n" + extras
            + "Content-Length: " + QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
    }

private:
    void atender(QTcpSocket* conexao)
    {
        // On the heap because it must survive between readyRead calls: a request may arrive in
        // pieces. It is freed together with the socket.
        auto* recebido = new QByteArray;
        connect(conexao, &QObject::destroyed, this, [recebido] { delete recebido; });
        connect(conexao, &QTcpSocket::disconnected, conexao, &QObject::deleteLater);
        connect(conexao, &QTcpSocket::readyRead, this, [this, conexao, recebido] {
            recebido->append(conexao->readAll());
            const qsizetype fim = recebido->indexOf("\r\n\r\n");
            if (fim < 0)
                return;
            pedidos.append(recebido->left(fim));
            recebido->clear();
            // The request is already recorded at this point; the client just stays waiting on an
            // open connection.
            if (reter)
                return;
            conexao->write(resposta);
            // Closes only after the pending bytes are written; the disconnected signal then
            // schedules the socket's deletion.
            conexao->disconnectFromHost();
        });
    }

    QSslServer servidor;
};
