#pragma once
// Uma saída MIDI aberta, vista pelo resto do programa: envia mensagens curtas,
// lembra as notas que ela mesma ligou e sabe silenciar o dispositivo.
// Não é thread-safe: quem a possui (PortaNotasMidi) serializa as chamadas.
#include <QString>

#include <bitset>
#include <cstddef>
#include <memory>

class ConexaoSaidaMidi;

class SaidaMidiPlataforma
{
public:
    explicit SaidaMidiPlataforma(std::unique_ptr<ConexaoSaidaMidi> conexao);
    ~SaidaMidiPlataforma();   // fecha sem resetar; quem quer silêncio chama resetar() antes

    SaidaMidiPlataforma(const SaidaMidiPlataforma&) = delete;
    SaidaMidiPlataforma& operator=(const SaidaMidiPlataforma&) = delete;

    // Ponteiro e tamanho, sem alocação. Acompanha Note On/Off para o reset.
    bool enviar(const unsigned char* dados, std::size_t tamanho);

    // Todas as notas desligadas: Note Off de cada nota que esta saída ligou,
    // depois sustain desligado (CC 64) e all-notes-off (CC 123) nos 16 canais.
    // Tenta tudo mesmo com envios falhando; devolve false se algum falhou.
    bool resetar();

    void fechar();
    bool aberta() const { return conexao_ != nullptr; }
    QString erro() const;

private:
    std::unique_ptr<ConexaoSaidaMidi> conexao_;
    std::bitset<16 * 128> ligadas_;   // (canal 0..15) * 128 + nota
};
