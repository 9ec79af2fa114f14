#include "sinapses/contas_conectadas.h"

#include "core/base/json.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

ContasConectadas ContasConectadas::deEscopos(const QString& escopos) {
    static const QRegularExpression brancos(u"\\s+"_s);
    const QStringList lista = escopos.split(brancos, Qt::SkipEmptyParts);
    const QSet<QString> s(lista.cbegin(), lista.cend());
    const auto algum = [&s](std::initializer_list<const char*> nomes) {
        for (const char* n : nomes)
            if (s.contains(u"https://www.googleapis.com/auth/"_s + QLatin1String(n))) return true;
        return false;
    };
    ContasConectadas r;
    r.gmail = algum({"gmail.modify"}) || s.contains(u"https://mail.google.com/"_s);
    r.agenda = algum({"calendar", "calendar.events", "calendar.readonly", "calendar.events.readonly"});
    r.drive = algum({"drive", "drive.file", "drive.readonly"});
    return r;
}

QCoro::Task<ContasConectadas> ContasConectadas::carregar(Fonte fonte) {
    try {
        const QString conta = fonte.idDaConta ? fonte.idDaConta() : QString();
        if (conta.isEmpty() || !fonte.cliente) co_return ContasConectadas{};
        const std::optional<ZuSync> c = co_await fonte.cliente();
        if (!c || c->key().isEmpty() || fonte.idDaConta() != conta) co_return ContasConectadas{};
        const Json estado = co_await c->googleEstado();
        // Another account signed in meanwhile: its flags are not these.
        if (fonte.idDaConta() != conta) co_return ContasConectadas{};
        const Json* conectado = json::campo(estado, "conectado");
        if (!conectado || !conectado->is_boolean() || !conectado->get<bool>()) co_return ContasConectadas{};
        const Json* escopos = json::campo(estado, "escopos");
        co_return deEscopos(escopos ? json::formaDeTexto(*escopos) : QString());
    } catch (...) {
    }
    co_return ContasConectadas{};
}
