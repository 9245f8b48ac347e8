#pragma once
// PDF mínimo escrito como texto, com MediaBox exatas (o QPdfWriter arredonda para
// pontos inteiros): cada página com seu conteúdo e, se pedida, uma imagem RGB
// crua que cobre a página inteira.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

struct PaginaPdfTeste
{
    double largura = 612.0;
    double altura = 792.0;
    // Operadores de desenho da página; vazio desenha um retângulo preto no meio,
    // para que a imagem tenha uma parte pintada e bordas transparentes.
    QByteArray conteudo;
    // Dicionário /Resources do conteúdo (fontes); ignorado com imagem.
    QByteArray recursos = "<< >>";
    // Imagem RGB de 8 bits por canal (largura x altura x 3 bytes) esticada na página.
    QByteArray imagemRgb;
    int larguraImagem = 0;
    int alturaImagem = 0;
};

inline PaginaPdfTeste paginaPdf(double largura, double altura)
{
    PaginaPdfTeste p;
    p.largura = largura;
    p.altura = altura;
    return p;
}

inline QByteArray numeroPdf(double valor)
{
    return QByteArray::number(valor, 'g', 12);
}

inline QByteArray pdfTeste(const QList<PaginaPdfTeste>& paginas)
{
    QList<QByteArray> objetos;   // objeto n está em objetos[n - 1]
    objetos.append(QByteArrayLiteral("<< /Type /Catalog /Pages 2 0 R >>"));
    objetos.append(QByteArray());   // a árvore de páginas, preenchida no fim
    QByteArray filhos;
    for (const PaginaPdfTeste& p : paginas) {
        const int numeroPagina = static_cast<int>(objetos.size()) + 1;
        const int numeroConteudo = numeroPagina + 1;
        const bool comImagem = !p.imagemRgb.isEmpty();
        const int numeroImagem = numeroPagina + 2;
        QByteArray conteudo = p.conteudo;
        if (comImagem)
            conteudo = "q " + numeroPdf(p.largura) + " 0 0 " + numeroPdf(p.altura) + " 0 0 cm /Im0 Do Q\n";
        else if (conteudo.isEmpty())
            conteudo = "0 0 0 rg " + numeroPdf(p.largura / 4) + ' ' + numeroPdf(p.altura / 4) + ' '
                       + numeroPdf(p.largura / 2) + ' ' + numeroPdf(p.altura / 2) + " re f\n";
        const QByteArray recursos =
            comImagem ? "<< /XObject << /Im0 " + QByteArray::number(numeroImagem) + " 0 R >> >>" : p.recursos;
        objetos.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + numeroPdf(p.largura) + ' '
                       + numeroPdf(p.altura) + "] /Resources " + recursos + " /Contents "
                       + QByteArray::number(numeroConteudo) + " 0 R >>");
        objetos.append("<< /Length " + QByteArray::number(conteudo.size()) + " >>\nstream\n" + conteudo
                       + "\nendstream");
        if (comImagem)
            objetos.append("<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(p.larguraImagem)
                           + " /Height " + QByteArray::number(p.alturaImagem)
                           + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length "
                           + QByteArray::number(p.imagemRgb.size()) + " >>\nstream\n" + p.imagemRgb + "\nendstream");
        filhos += QByteArray::number(numeroPagina) + " 0 R ";
    }
    objetos[1] = "<< /Type /Pages /Kids [" + filhos.trimmed() + "] /Count " + QByteArray::number(paginas.size()) + " >>";

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    for (qsizetype i = 0; i < objetos.size(); ++i) {
        posicoes.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objetos.at(i) + "\nendobj\n";
    }
    const qsizetype inicioXref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype posicao : posicoes)
        pdf += QByteArray::number(posicao).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(inicioXref) + "\n%%EOF\n";
    return pdf;
}

inline bool gravarArquivoTeste(const QString& caminho, const QByteArray& dados)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) && arquivo.write(dados) == dados.size();
}
