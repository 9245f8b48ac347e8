#include "audio/NivelMedidor.h"

#include <algorithm>
#include <cmath>

int nivelParaMedidor(double pico)
{
    // A negação também pega NaN, que não passaria por log10 com sentido.
    if (!(pico > 0.0))
        return 0;
    const double x = (20.0 * std::log10(pico) + 60.0) * 100.0 / 60.0;
    // std::round arredonda metades para longe do zero; o limite vem antes da
    // conversão para int para que +inf não vire comportamento indefinido.
    return static_cast<int>(std::clamp(std::round(x), 0.0, 100.0));
}
