#pragma once

// Dispositivo de pintura que anota cada texto desenhado (texto, cor da caneta,
// ponto e fonte) em vez de rasterizar: os testes conferem onde e como um
// widget escreve sem depender dos pixels do antialiasing.

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QWidget>

#include <algorithm>
#include <climits>

struct TextoPintado {
    QString texto;
    QColor cor;
    QPointF ponto;
    QFont fonte;
};

// Os textos pintados, de cima para baixo.
class TextosPintados {
public:
    QList<TextoPintado> textos;

    // Os que começam com `inicio`.
    QList<TextoPintado> comecandoCom(const QString& inicio) const
    {
        QList<TextoPintado> lista;
        for (const TextoPintado& t : textos)
            if (t.texto.startsWith(inicio))
                lista << t;
        std::stable_sort(lista.begin(), lista.end(),
                         [](const TextoPintado& a, const TextoPintado& b) { return a.ponto.y() < b.ponto.y(); });
        return lista;
    }
};

// Dispositivo que anota cada texto desenhado, com a caneta e o ponto, em vez de pintar.
class GravadorTexto : public QPaintDevice {
public:
    using Texto = TextoPintado;

    explicit GravadorTexto(QSize tamanho)
        : m_tamanho(tamanho)
        , m_motor(this)
    {
    }

    QPaintEngine* paintEngine() const override { return &m_motor; }

    TextosPintados pintados;

protected:
    int metric(PaintDeviceMetric metrica) const override
    {
        switch (metrica) {
        case PdmWidth: return m_tamanho.width();
        case PdmHeight: return m_tamanho.height();
        case PdmWidthMM: return m_tamanho.width() * 254 / 960;
        case PdmHeightMM: return m_tamanho.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Motor : public QPaintEngine {
    public:
        explicit Motor(GravadorTexto* dono)
            : m_dono(dono)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& estado) override
        {
            if (estado.state() & DirtyPen)
                m_caneta = estado.pen();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& ponto, const QTextItem& item) override
        {
            m_dono->pintados.textos.append({item.text(), m_caneta.color(), ponto, item.font()});
        }
        Type type() const override { return User; }

    private:
        GravadorTexto* m_dono;
        QPen m_caneta;
    };

    QSize m_tamanho;
    mutable Motor m_motor;
};

inline TextosPintados gravarTextos(QWidget* widget)
{
    GravadorTexto gravador(widget->size());
    widget->render(&gravador);
    return gravador.pintados;
}
