#include "sinapses/textos.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace textos {

namespace {

QString comN(const QString& portugues, qint64 n) {
    return idioma::t(portugues).replace(u"{n}"_s, QString::number(n));
}

QString textoDe(const Json& quando, const char* chave, const QString& padrao) {
    const Json* v = json::campo(quando, chave);
    if (!v || v->is_null()) return padrao;
    return v->is_string() ? json::qs(*v) : QString::fromStdString(v->dump());
}

} // namespace

const QStringList& diasDaSemana() {
    static const QStringList dias = {u"domingo"_s, u"segunda"_s, u"terça"_s, u"quarta"_s,
                                     u"quinta"_s,  u"sexta"_s,   u"sábado"_s};
    return dias;
}

QString haQuanto(qint64 segundos) {
    if (segundos <= 0) return idioma::t(u"agora"_s);
    const qint64 minutos = (relogio::agoraMs() / 1000 - segundos) / 60;
    if (minutos < 1) return idioma::t(u"agora"_s);
    if (minutos < 60) return comN(u"há {n} min"_s, minutos);
    if (minutos < 24 * 60) return comN(u"há {n} h"_s, minutos / 60);
    return comN(u"há {n} dias"_s, minutos / (24 * 60));
}

QString ativaHa(qint64 desdeSegundos) {
    const qint64 minutos = (relogio::agoraMs() / 1000 - desdeSegundos) / 60;
    if (minutos < 60) return comN(u"Ativa há {n} min"_s, std::clamp<qint64>(minutos, 1, 59));
    if (minutos < 24 * 60) return comN(u"Ativa há {n} h"_s, minutos / 60);
    const qint64 dias = minutos / (24 * 60);
    return dias == 1 ? idioma::t(u"Ativa há 1 dia"_s) : comN(u"Ativa há {n} dias"_s, dias);
}

QString quandoDaRotina(const RotinaDaSinapse& rotina) {
    const Json& q = rotina.quando;
    const QString hora = textoDe(q, "hora", u"08:00"_s);
    const QString freq = textoDe(q, "freq", u"diaria"_s);
    const auto comHora = [&hora](const QString& portugues) {
        return idioma::t(portugues).replace(u"{hora}"_s, hora);
    };
    if (freq == u"horaria") return idioma::t(u"Toda hora"_s);
    if (freq == u"intervalo") {
        const Json* v = json::campo(q, "minutos");
        const bool numero = v && v->is_number() && std::isfinite(v->get<double>());
        const qint64 m = numero ? qint64(v->get<double>()) : 120;
        if (m % 60 != 0 || (numero && v->get<double>() != double(m)))
            return idioma::t(u"A cada {n} min"_s).replace(u"{n}"_s, QString::fromStdString(v->dump()));
        return comN(u"A cada {n} h"_s, m / 60);
    }
    if (freq == u"semanal") {
        const QStringList& dias = diasDaSemana();
        const Json* v = json::campo(q, "dia_semana");
        const qint64 d =
            v && v->is_number() && std::isfinite(v->get<double>()) ? qint64(v->get<double>()) : 1;
        const QString dia = idioma::t(dias[int(((d % 7) + 7) % 7)]);
        return comHora(u"Toda {dia} às {hora}"_s).replace(u"{dia}"_s, dia);
    }
    if (freq == u"uma_vez") return comHora(u"Uma vez às {hora}"_s);
    return comHora(u"Todo dia às {hora}"_s);
}

} // namespace textos
