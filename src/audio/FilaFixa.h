#pragma once

#include <cstddef>
#include <memory>

// Fila FIFO de capacidade fixa, alocada uma vez: no caminho de mixagem nada cresce.
// Os elementos nunca são destruídos ao sair; a vaga é reaproveitada por atribuição,
// de modo que um membro com capacidade própria (um vetor) não realoca ao reentrar.
// Não é segura entre threads: cada fila pertence a uma só thread.
template <typename T>
class FilaFixa
{
public:
    explicit FilaFixa(std::size_t capacidade = 0) { redimensionar(capacidade); }

    FilaFixa(const FilaFixa&) = delete;
    FilaFixa& operator=(const FilaFixa&) = delete;

    // Fora do caminho de mixagem: descarta o conteúdo.
    void redimensionar(std::size_t capacidade)
    {
        vagas_ = capacidade ? std::make_unique<T[]>(capacidade) : nullptr;
        capacidade_ = capacidade;
        inicio_ = 0;
        tamanho_ = 0;
    }

    std::size_t capacidade() const { return capacidade_; }
    std::size_t tamanho() const { return tamanho_; }
    bool vazia() const { return tamanho_ == 0; }
    bool cheia() const { return tamanho_ == capacidade_; }

    // Recusa quando cheia: quem chama decide o que fazer (e conta).
    bool inserir(const T& valor)
    {
        if (cheia())
            return false;
        vagas_[indice(tamanho_)] = valor;
        ++tamanho_;
        return true;
    }

    // i = 0 é o mais antigo.
    T& em(std::size_t i) { return vagas_[indice(i)]; }
    const T& em(std::size_t i) const { return vagas_[indice(i)]; }
    T& primeiro() { return em(0); }
    const T& primeiro() const { return em(0); }
    T& ultimo() { return em(tamanho_ - 1); }
    const T& ultimo() const { return em(tamanho_ - 1); }

    void removerPrimeiro()
    {
        if (!tamanho_)
            return;
        inicio_ = indice(1);
        --tamanho_;
    }

    void removerUltimo()
    {
        if (tamanho_)
            --tamanho_;
    }

    void limpar()
    {
        inicio_ = 0;
        tamanho_ = 0;
    }

    // Para reservar memória dentro de cada vaga (fora do caminho de mixagem).
    template <typename F>
    void paraCadaVaga(F&& f)
    {
        for (std::size_t i = 0; i < capacidade_; ++i)
            f(vagas_[i]);
    }

private:
    std::size_t indice(std::size_t i) const
    {
        const std::size_t k = inicio_ + i;
        return k >= capacidade_ ? k - capacidade_ : k;
    }

    std::unique_ptr<T[]> vagas_;
    std::size_t capacidade_ = 0;
    std::size_t inicio_ = 0;
    std::size_t tamanho_ = 0;
};
