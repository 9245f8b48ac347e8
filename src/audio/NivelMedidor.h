#pragma once

// Escala dos medidores (0 a 100 sobre -60..0 dBFS), comum às saídas, ao bus
// master e aos medidores do mixer. Função pura: serve a qualquer thread.

// Converte um pico linear no valor do medidor; picos <= 0 (e NaN) dão 0.
int nivelParaMedidor(double pico);
