#pragma once
// Clipe copiado para a área de transferência: int32 1 (versão), um byte 1 quando
// o clipe veio de uma coluna CUE e o item da célula na forma de fluxo dos itens
// de tabela. O conteúdo pode vir de qualquer programa: a leitura não monta
// tipos pelo nome nem confia em tamanhos, e guarda só os papéis de clipe
// conhecidos, nos seus tipos e limites. Funções puras, da thread da interface.

#include <QByteArray>
#include <QLatin1StringView>

#include <memory>

class QTableWidgetItem;

// Formato da área de transferência (o único posto nela ao copiar).
inline constexpr QLatin1StringView tipoMimeClipeCopiado{"application/x-corvandale-clipe-copiado"};
// Formato do arraste de um clipe dentro do grid: só "1"; a célula vai na
// propriedade "clipeArrastado" do grid.
inline constexpr QLatin1StringView tipoMimeClipeArrastado{"application/x-corvandale-clipe"};

// Maior conteúdo aceito ao colar.
constexpr qsizetype tamanhoMaximoClipeCopiado = 16 * 1024 * 1024;

struct ClipeCopiado {
    bool deCue = false;
    // Texto, dica e os papéis de clipe; sem cores (quem cola dá as da coluna)
    // e sem as marcas passageiras de destaque e de arquivo ausente.
    std::unique_ptr<QTableWidgetItem> item;
};

QByteArray gravarClipeCopiado(const QTableWidgetItem& item, bool deCue);

// false para conteúdo acima de 16 MiB, fluxo com erro, outra versão ou valor
// de tipo desconhecido (que não se sabe pular com segurança).
bool lerClipeCopiado(const QByteArray& dados, ClipeCopiado* clipe);
