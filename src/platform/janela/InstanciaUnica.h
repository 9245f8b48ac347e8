#pragma once
// Instância única do programa: uma trava local do usuário (QLockFile na pasta de
// execução dele) e uma global da máquina (flock num arquivo de nome fixo na pasta
// temporária do sistema). A presença da trava é o sinal inteiro: quem a tem é a
// primeira cópia. Thread da interface, no início do programa; as travas ficam até
// o fim do processo, e o sistema as solta quando ele morre.

#include <QString>

#include <memory>

class QLockFile;

class InstanciaUnica {
public:
    // Nova: a trava foi criada agora; Existia: outro processo vivo a tem;
    // Falhou: não foi possível criá-la.
    enum class Resultado { Nova, Existia, Falhou };

    InstanciaUnica();
    ~InstanciaUnica();
    InstanciaUnica(const InstanciaUnica&) = delete;
    InstanciaUnica& operator=(const InstanciaUnica&) = delete;

    // "Corvandale.Running.03712125-CEFA-458D-B0E4-C9A7C071537C"
    static QString nomeTrava();
    // Na pasta de execução do usuário (XDG_RUNTIME_DIR).
    static QString caminhoTravaLocal();
    // Na pasta temporária do sistema (/tmp, salvo TMPDIR), comum a todos os usuários.
    static QString caminhoTravaGlobal();

    // A trava do arquivo não envelhece: um dono vivo segura por quanto tempo for;
    // a de um dono morto (PID que não roda mais esse programa) é tomada.
    Resultado travarLocal(const QString& caminho);
    // Arquivo 0644 aberto só para leitura, sem seguir link, e flock exclusivo sem espera.
    Resultado travarGlobal(const QString& caminho);

    // Primeira cópia: local criada agora e global não existia (falhar em criá-la não
    // impede, por exemplo sem direito na pasta).
    static bool ehPrimeira(Resultado local, Resultado global);

    // A regra inteira: a global só é tentada por quem criou a local.
    bool adquirir(const QString& local, const QString& global);

private:
    std::unique_ptr<QLockFile> m_local;
    int m_global = -1;
};
