#include "ui/ia_local/estado_visivel.h"

#include "core/texto/idioma.h"
#include "ia_local/ia_local.h"

#include <QStringList>
#include <cmath>

using namespace Qt::StringLiterals;

namespace estado_visivel {

EstadoVisivel estadoVisivelDe(EstadoDoMotor motor, bool ativo) {
    switch (motor) {
    case EstadoDoMotor::erro:
        return EstadoVisivel::erro;
    case EstadoDoMotor::ligado:
        return EstadoVisivel::ligado;
    case EstadoDoMotor::ligando:
        return EstadoVisivel::carregando;
    case EstadoDoMotor::desligado:
        break;
    }
    // The switch is on and the engine is not up yet: the person sees it loading.
    return ativo ? EstadoVisivel::carregando : EstadoVisivel::desligado;
}

EstadoVisivel estadoVisivelDe(const IaLocal& ia) {
    return estadoVisivelDe(ia.motor.estado(), ia.config.ativo);
}

QString nomeDoEstado(EstadoVisivel estado) {
    switch (estado) {
    case EstadoVisivel::desligado:
        return u"desligado"_s;
    case EstadoVisivel::carregando:
        return u"carregando"_s;
    case EstadoVisivel::ligado:
        return u"ligado"_s;
    case EstadoVisivel::erro:
        return u"erro"_s;
    }
    return QString();
}

QString rotuloDoEstado(EstadoVisivel estado) {
    switch (estado) {
    case EstadoVisivel::desligado:
        return idioma::t(u"Desligada"_s);
    case EstadoVisivel::carregando:
        return idioma::t(u"Carregando o modelo…"_s);
    case EstadoVisivel::ligado:
        return idioma::t(u"Ligada"_s);
    case EstadoVisivel::erro:
        return idioma::t(u"Parada com erro"_s);
    }
    return QString();
}

QColor corDoEstado(EstadoVisivel estado, const tema::Cores& cores) {
    switch (estado) {
    case EstadoVisivel::desligado:
        return cores.contorno.isValid() ? cores.contorno : cores.naSuperficie;
    case EstadoVisivel::carregando:
        return QColor::fromRgba(kAmbar);
    case EstadoVisivel::ligado:
        return QColor::fromRgba(kVerde);
    case EstadoVisivel::erro:
        return cores.erro;
    }
    return cores.contorno;
}

QString velocidadeLegivel(double tokensPorSegundo) {
    // The choice of decimals follows the rounding, so 9.96 reads "10", never "10.0". QString::number
    // writes the C locale's point whatever the person's language.
    const double umaCasa = std::round(tokensPorSegundo * 10) / 10;
    const QString n =
        umaCasa < 10 ? QString::number(umaCasa, 'f', 1) : QString::number(std::llround(tokensPorSegundo));
    return idioma::t(u"{n} tokens/s"_s).replace(u"{n}"_s, n);
}

QString dicaDoEstado(const IaLocal& ia) {
    const EstadoVisivel estado = estadoVisivelDe(ia);
    QStringList partes{idioma::t(u"IA local"_s), rotuloDoEstado(estado)};
    const PedidoPtr pedido = ia.motor.pedido();
    if (estado != EstadoVisivel::desligado && pedido && !pedido->apelido.isEmpty()) partes << pedido->apelido;
    if (estado == EstadoVisivel::ligado && ia.motor.tokensPorSegundo())
        partes << velocidadeLegivel(*ia.motor.tokensPorSegundo());
    if (estado == EstadoVisivel::erro && !ia.motor.erro().isEmpty()) partes << ia.motor.erro();
    return partes.join(u" · "_s);
}

} // namespace estado_visivel
