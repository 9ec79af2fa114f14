// A companion's own conversation: made or repaired here on demand, linked in the state,
// registered on the account, and linked again when the account's copy arrives.

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "sinapses/catalogo.h"
#include "sinapses/em_curso.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void contaMudou() {
    throw ErroDeEstado(idioma::t(u"A conta mudou. Abra novamente."_s));
}

} // namespace

QCoro::Task<QString> SinapsesEstado::garantirConversa(Zerudad sinapse) {
    const QString id = sinapse.id;
    std::function<QCoro::Task<QString>()> trabalho = [this, sinapse] { return _garantir(sinapse); };
    const em_curso::Envio envio = em_curso::compartilhado(_garantias, id, std::move(trabalho));
    co_await em_curso::aguardar(envio);
    // A copy: every caller that shares the guarantee gets the id.
    const QString resultado = envio->resultado;
    co_return resultado;
}

QCoro::Task<QString> SinapsesEstado::_garantir(Zerudad sinapse) {
    const QString conta = _conta();
    if (conta.isEmpty()) throw ErroDeEstado(idioma::t(u"Entre na sua conta Lumora."_s));
    const QString dono = _anfitriao->donoDasConversas();
    const QString id = idDaConversa(sinapse);
    Db& db = _anfitriao->db();

    const QString ligada = _conversas.value(sinapse.id);
    if (!ligada.isEmpty() && ligada != id) {
        std::optional<Conversation> c = co_await db.getConversation(ligada);
        if (_conta() != conta) contaMudou();
        if (c) {
            if (c->conta != dono) {
                c->conta = dono;
                co_await db.upsertConversation(*c);
            }
            co_await _juntarLegados(sinapse, ligada);
            if (_conta() != conta) contaMudou();
            _guardar();
            co_return ligada;
        }
    }

    co_await CatalogoDasSinapses::carregar();
    if (_conta() != conta) contaMudou();
    const QString instrucao = sinapses_estado::instrucaoDaSinapse(sinapse, sinapse.aparencia);
    std::optional<Conversation> existente = co_await db.getConversation(id);
    if (_conta() != conta) contaMudou();
    if (!existente) {
        const auto [provedor, modelo] = _anfitriao->provedorAtivo();
        const qint64 agora = relogio::agoraMs();
        Conversation nova(id, sinapse.nome, provedor, modelo, agora, agora, dono);
        nova.systemPrompt = instrucao;
        nova.tituladaPorIa = true;
        nova.sincroniza = true;
        nova.origem = u"sinapse"_s;
        co_await db.upsertConversation(nova);
    } else {
        if (!existente->conta.isEmpty() && existente->conta != dono) contaMudou();
        // An ordinary chat that happens to carry the id is never taken over.
        if (existente->origem != u"sinapse")
            throw ErroDeEstado(idioma::t(u"Esta conversa já está em uso."_s));
        if (existente->conta != dono || !existente->sincroniza || existente->systemPrompt != instrucao ||
            existente->title != sinapse.nome) {
            existente->conta = dono;
            existente->sincroniza = true;
            existente->origem = u"sinapse"_s;
            existente->systemPrompt = instrucao;
            existente->title = sinapse.nome;
            co_await db.upsertConversation(*existente);
        }
    }
    if (_conta() != conta) contaMudou();
    _conversas.insert(sinapse.id, id);
    _guardar();
    co_await _juntarLegados(sinapse, id);
    if (_conta() != conta) contaMudou();
    _guardar();
    co_return id;
}

void SinapsesEstado::conversaDaContaChegou(const QString& conversaId) {
    if (!temConta()) return;
    std::optional<Zerudad> dona;
    for (const Zerudad& s : std::as_const(_lista))
        if (idDaConversa(s) == conversaId) {
            dona = s;
            break;
        }
    if (!dona) return;
    const QString ligada = _conversas.value(dona->id);
    if (ligada == conversaId) return;
    if (ligada.isEmpty()) {
        _conversas.insert(dona->id, conversaId);
        _guardar();
        _notificar();
        return;
    }
    const auto repor = [](SinapsesEstado* eu, Zerudad sinapse) -> QCoro::Task<> {
        try {
            co_await eu->garantirConversa(std::move(sinapse));
            eu->_notificar();
        } catch (...) {
            depuracao::escrever(u"[sinapses] conversa da conta: "_s +
                                depuracao::textoDoErro(std::current_exception()));
        }
    };
    assincrono::soltar(repor(this, *dona), u"[sinapses] conversa da conta: "_s);
}

QCoro::Task<> SinapsesEstado::_conciliarConversas(QString conta) {
    const QList<Zerudad> foto = _lista;
    for (const Zerudad& sinapse : foto) {
        try {
            const QString id = idDaConversa(sinapse);
            const PortasDosLegados& p = _anfitriao->portasDosLegados();
            const bool existe = p.lerConversa && (co_await p.lerConversa(id)).has_value();
            const QStringList antigas = co_await _legadosDe(sinapse, id);
            if (_conta() != conta) co_return;
            const bool temHistoria = existe || !antigas.isEmpty();
            if (temHistoria) {
                co_await garantirConversa(sinapse);
                if (_conta() != conta) co_return;
            }
            if (sinapse.conversaId.isEmpty() && _anfitriao->temServidor()) {
                const Json r = co_await _anfitriao->pedirAoServidor(
                    QByteArrayLiteral("POST"), SinapsesApi::caminho({sinapse.id, u"conversa"_s}),
                    Json{{"conversa_id", json::js(id)}});
                if (_conta() != conta) co_return;
                const Json* dado = json::campo(r, "sinapse");
                if (dado && dado->is_object() && json::qs(dado->value("id", Json())) == sinapse.id)
                    _substituir(_aplicarEncerramentos(Zerudad::fromJson(*dado)));
            }
            if (temHistoria) {
                co_await _importarLegado(sinapse);
                if (_conta() != conta) co_return;
            }
        } catch (...) {
            depuracao::escrever(u"[sinapses] conversa da conta: "_s +
                                depuracao::textoDoErro(std::current_exception()));
        }
    }
    if (_conta() == conta) _guardar();
}
