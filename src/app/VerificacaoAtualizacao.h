#pragma once
// Verificação de atualização: uma consulta por execução ao serviço de atualização,
// assíncrona, na thread da interface, sem mensagem de erro; uma versão mais nova é
// oferecida numa caixa não modal com a página de download.

#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <functional>

class QWidget;

// Três números, com espaços em volta e um "v" ou "V" na frente tolerados; nula
// quando o texto não é isso por inteiro.
QVersionNumber lerVersao(const QString& texto);

// O endereço base configurado, quando serve: https com host, sem usuário, consulta
// nem fragmento, caminho vazio ou "/". Vazio desliga a verificação.
QUrl enderecoBaseAtualizacao(const QString& configurado);

// Só se oferece uma página em https no mesmo host e porta do serviço, sem usuário:
// o endereço vem da resposta e é aberto pelo navegador do sistema.
bool paginaDownloadPermitida(const QUrl& pagina, const QUrl& base);

// Configurações "Atualizacao/enderecoBase" e "Atualizacao/plataforma" (o valor do
// item "platform" do pedido).
extern const QString enderecoAtualizacaoPadrao;
extern const QString plataformaAtualizacaoPadrao;
QString enderecoAtualizacaoConfigurado();
QString plataformaAtualizacaoConfigurada();

// Mostra a oferta de uma versão mais nova; trocável pelos testes.
using OfertaAtualizacao = std::function<void(QWidget* janela, const QVersionNumber& versao, const QUrl& pagina)>;

// A oferta padrão: caixa "Atualização disponível", não modal e apagada ao fechar;
// "Abrir página de download" abre a página pelo tratador do sistema.
void oferecerAtualizacao(QWidget* janela, const QVersionNumber& versao, const QUrl& pagina);

// Inicia uma verificação. O gerenciador de rede é filho da janela: fechá-la antes da
// resposta descarta a verificação.
void verificarAtualizacao(QWidget* janela, OfertaAtualizacao oferta = oferecerAtualizacao);
