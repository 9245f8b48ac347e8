#pragma once

#include <mutex>

// O planejador do FFTW não é thread-safe: todo código do processo que cria ou
// destrói um plano FFTW (fftwf_plan_*, fftwf_destroy_plan) o faz com este mutex.
// Executar um plano pronto (fftwf_execute_*) dispensa o mutex.
std::mutex& mutexPlanejamentoFftw();
