#include "project/MaterialChaveProjeto.h"

#include "platform/CifraAesGcm.h"

#include <QSettings>
#include <QString>

namespace {

// Valor de fábrica: o de todas as instalações, para que os projetos passem de uma a outra.
constexpr char materialPadrao[] = "35f01c8dccf57cf58a2938c1dce046aa77341b68815c72802e9d13e0da227b80";

int valorHexadecimal(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

bool lerMaterialChaveProjeto(unsigned char (&material)[32])
{
    QString texto;
    {
        const QSettings configuracao(QStringLiteral("Corvandale"), QStringLiteral("Corvandale"));
        texto = configuracao.value(QStringLiteral("Projeto/materialChave"), QString::fromLatin1(materialPadrao))
                    .toString();
    }
    // QByteArray::fromHex pularia caracteres ruins e daria outra chave: aqui nada é pulado.
    bool valido = texto.size() == 2 * int(sizeof material);
    for (int i = 0; valido && i < int(sizeof material); ++i) {
        const int alto = valorHexadecimal(texto.at(2 * i).unicode());
        const int baixo = valorHexadecimal(texto.at(2 * i + 1).unicode());
        valido = alto >= 0 && baixo >= 0;
        material[i] = valido ? static_cast<unsigned char>(alto * 16 + baixo) : 0;
    }
    CifraAesGcm::apagar(texto.data(), texto.size() * qsizetype(sizeof(QChar)));
    if (!valido)
        CifraAesGcm::apagar(material, sizeof material);
    return valido;
}
