// The context meter: per-message measures cached by the identity of their parts, so
// while an answer streams only the streamed message is measured again.

#include "core/registros/uso_do_contexto.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/texto/contexto_interno.h"
#include "core/turno/contexto_mencionado.h"
#include "llm/cerebro.h"
#include "llm/personalidade.h"

#include <QSet>
#include <algorithm>

namespace {

struct Medida {
    MedidaDoTexto valor;
    // The parts it was made from: the same objects mean the same measure.
    QList<const void*> partes;
    QString conversa;
};

// Keyed by message id. Once it holds twice what its last sweep kept (and at least
// kVarrerDesde), the measures of conversations other than the one being measured go: those of
// conversations closed or deleted would otherwise pile up over a long session. A conversation
// longer than kMaximoDeMedidas starts it anew.
struct Medidas {
    QHash<QString, Medida> porMensagem;
    qsizetype mantidas = 0;
};
Medidas& medidas() {
    static Medidas m;
    return m;
}
constexpr qsizetype kVarrerDesde = 1'024;
constexpr qsizetype kMaximoDeMedidas = 20'000;

void guardarMedida(const Message& m, Medida medida) {
    Medidas& cache = medidas();
    if (cache.porMensagem.size() >= std::max(kVarrerDesde, 2 * cache.mantidas)) {
        cache.porMensagem.removeIf([&](const auto& par) { return par.value().conversa != m.conversationId; });
        cache.mantidas = cache.porMensagem.size();
    }
    if (cache.porMensagem.size() >= kMaximoDeMedidas) {
        cache.porMensagem.clear();
        cache.mantidas = 0;
    }
    cache.porMensagem.insert(m.id, std::move(medida));
}

// What the messages alone give the meter.
struct MedidaDasMensagens {
    qint64 mensagens = 0;
    qsizetype nMensagens = 0;
    qsizetype nResumidas = 0;
    qint64 resumo = 0;
    // The context size the server reported with the newest answer that has one.
    std::optional<qint64> medido;
    QStringList ferramentas;
    QStringList arquivos;
};

// The list the meter measured last, with what its messages gave.
struct UltimaMedidaDoContexto {
    QList<Message> lista;
    std::optional<QString> conversa;
    std::optional<MedidaDasMensagens> valor;
};
UltimaMedidaDoContexto& ultimaMedidaDoContexto() {
    static UltimaMedidaDoContexto ultima;
    return ultima;
}

QList<const ContentPart*> contadas(const Message& m) {
    QList<const ContentPart*> lista;
    const bool usuario = m.role == u"user";
    for (const ContentPart& p : m.parts)
        if (p.type() == u"text" || (usuario && p.type() == u"mencao")) lista << &p;
    return lista;
}

void semRepetir(QStringList& lista, const QString& texto) {
    const QString t = texto.trimmed();
    if (!t.isEmpty() && !lista.contains(t)) lista << t;
}

std::optional<qint64> inteiro(const Json& v) {
    if (v.is_number()) return v.is_number_float() ? qint64(v.get<double>()) : v.get<qint64>();
    bool ok = false;
    const qint64 n = json::formaDeTexto(v).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

MedidaDoTexto MotorDoTurno::medidaDoTexto(const Message& m) const {
    const auto partes = contadas(m);
    QList<const void*> identidades;
    for (const ContentPart* p : partes)
        identidades << &p->campos();
    const auto& cache = medidas().porMensagem;
    if (const auto it = cache.constFind(m.id); it != cache.constEnd() && it->partes == identidades)
        return it->valor;

    const QString texto = m.text();
    QStringList textos{texto};
    if (m.role == u"user") {
        QStringList mencoes;
        for (const ContentPart* p : partes)
            if (p->type() == u"mencao" && p->text()) mencoes << *p->text();
        textos << ContextoMencionado::lerContexto(mencoes);
    }
    textos.removeAll(QString());
    MedidaDoTexto valor;
    valor.tokens = cerebro::estimarTokens(textos.join(QStringLiteral("\n\n")).size());
    valor.tokensDoTexto = cerebro::estimarTokens(texto);
    valor.interno = contexto_interno::mensagemDeContextoInterno(texto);
    guardarMedida(m, Medida{valor, identidades, m.conversationId});
    return valor;
}

qsizetype MotorDoTurno::medidasGuardadas() { return medidas().porMensagem.size(); }

std::optional<qint64> MotorDoTurno::janelaContextoDoModelo(const std::optional<QString>& modelo) const {
    const auto perfil = _anfitriao.provedores().activeProvider();
    if (!perfil || !_anfitriao.provedores().ehDaCasa(*perfil)) return std::nullopt;
    QString nome = modelo.value_or(QString()).trimmed();
    if (nome.isEmpty() && _anfitriao.conversaAberta().atual() &&
        !_anfitriao.conversaAberta().atual()->model.trimmed().isEmpty())
        nome = _anfitriao.conversaAberta().atual()->model;
    if (nome.isEmpty()) nome = perfil->model;
    const Json* info = json::campo(perfil->modelInfo, json::utf8(nome.trimmed()).c_str());
    if (!info || !info->is_object()) return std::nullopt;
    const Json* l = json::campo(*info, "limits");
    const Json* mt = json::campo(*info, "meta");
    const Json limites = l && l->is_object() ? *l : Json::object();
    const Json meta = mt && mt->is_object() ? *mt : Json::object();
    const std::pair<const Json*, const char*> candidatos[] = {
        {info, "context_window"},     {info, "context_length"}, {&limites, "context_window"},
        {&limites, "context_length"}, {&limites, "context"},    {&meta, "n_ctx"},
    };
    for (const auto& [mapa, chave] : candidatos)
        if (const Json* v = json::campo(*mapa, chave))
            if (const auto n = inteiro(*v); n && *n > 0) return n;
    return std::nullopt;
}

qint64 MotorDoTurno::_tokensDasFerramentas(const QList<Message>& mensagens) const {
    qint64 total = 0;
    for (const Message& m : mensagens) {
        if (m.compacted || m.role == u"summary") continue;
        for (const AcaoDaIa& a : m.acoes)
            total += cerebro::estimarTokens(a.saida().size()) + cerebro::estimarTokens(a.diff().size());
    }
    return total;
}

namespace {

// The messages' own pass of the meter (those of `conversa` when one is named).
MedidaDasMensagens medirAsMensagensDoContexto(const MotorDoTurno& motor, const QList<Message>& mensagens,
                                              const std::optional<QString>& conversa) {
    MedidaDasMensagens u;
    QList<const Message*> contadas;
    contadas.reserve(mensagens.size());
    for (const Message& m : mensagens) {
        if (conversa && m.conversationId != *conversa) continue;
        if (m.status == QLatin1String(models::statusFalhou) ||
            m.status == QLatin1String(models::statusNaFila))
            continue;
        const MedidaDoTexto medida = motor.medidaDoTexto(m);
        if (medida.interno) continue;
        contadas << &m;
        if (m.compacted) ++u.nResumidas;
        if (m.compacted || m.role == u"summary") continue;
        u.mensagens += medida.tokens;
        ++u.nMensagens;
    }
    for (const Message* m : contadas)
        if (m->role == u"summary" && !m->text().trimmed().isEmpty())
            u.resumo = cerebro::estimarTokens(m->text().size());
    for (auto it = contadas.crbegin(); it != contadas.crend() && !u.medido; ++it)
        if ((*it)->role == u"assistant" && (*it)->tokensContexto().value_or(0) > 0)
            u.medido = (*it)->tokensContexto();
    for (const Message* m : contadas)
        for (const AcaoDaIa& a : m->acoes)
            semRepetir(u.ferramentas, a.rotulo().trimmed().isEmpty() ? a.ferramenta() : a.rotulo());
    for (const Message* m : contadas) {
        for (const ContentPart& p : m->parts)
            if (p.type() == u"doc") semRepetir(u.arquivos, p.nome().value_or(QString()));
        for (const ContentPart& p : m->parts)
            if (p.type() == u"image") {
                const QString caminho = p.path().value_or(QString());
                semRepetir(u.arquivos,
                           caminho.mid(std::max(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\')) + 1));
            }
    }
    return u;
}

} // namespace

UsoDoContexto MotorDoTurno::usoContextoDetalhadoDe(const QList<Message>& mensagens,
                                                   const std::optional<Conversation>& conversa,
                                                   const std::optional<QString>& modelo) const {
    const std::optional<Conversation> c = conversa ? conversa : _anfitriao.conversaAberta().atual();
    const std::optional<QString> daConversa = c ? std::optional<QString>(c->id) : std::nullopt;
    // The same list as the last one measured (its storage is held there, so it cannot have
    // changed: a change would have detached it) gives the same counts without a pass over it.
    UltimaMedidaDoContexto& ultima = ultimaMedidaDoContexto();
    if (!ultima.valor || ultima.conversa != daConversa || ultima.lista.constData() != mensagens.constData() ||
        ultima.lista.size() != mensagens.size()) {
        ultima.lista = mensagens;
        ultima.conversa = daConversa;
        ultima.valor = medirAsMensagensDoContexto(*this, mensagens, daConversa);
    }
    const MedidaDasMensagens& dasMensagens = *ultima.valor;
    UsoDoContexto u;
    u.mensagens = dasMensagens.mensagens;
    u.nMensagens = dasMensagens.nMensagens;
    u.nResumidas = dasMensagens.nResumidas;
    u.resumo = dasMensagens.resumo;
    u.ferramentas = dasMensagens.ferramentas;
    u.arquivos = dasMensagens.arquivos;

    QStringList sistemas;
    if (Store::instance().preferenciasCarregadas())
        semRepetir(sistemas, personalidade::promptDaPersonalidade(
                                 personalidade::tomPersonalidadeDe(Store::instance().personalidade()),
                                 Store::instance().personalidadePersonalizada()));
    if (c) semRepetir(sistemas, c->systemPrompt);
    if (const auto perfil = _anfitriao.provedores().provedorDaConversa(c))
        semRepetir(sistemas, perfil->systemPrompt);
    for (const QString& s : sistemas)
        u.sistema += cerebro::estimarTokens(s.size());

    const std::optional<qint64> medido = dasMensagens.medido;
    if (medido) {
        u.sistema = std::min<qint64>(std::max(u.sistema, *medido - u.resumo - u.mensagens), 2'147'483'648LL);
        u.medidoPeloServidor = true;
    }
    u.usados = u.resumo + u.mensagens + u.sistema;
    if (medido) u.usados = std::max(u.usados, *medido);
    u.janela = janelaContextoDoModelo(modelo ? modelo : (c ? std::optional<QString>(c->model) : std::nullopt))
                   .value_or(0);

    u.nArquivos = u.arquivos.size();
    u.nFerramentas = u.ferramentas.size();
    if (u.janela > 0) u.fracao = std::clamp(double(u.usados) / double(u.janela), 0.0, 1.0);
    u.livre = u.janela >= 1 && u.janela - u.usados >= 1 ? u.janela - u.usados : 0;
    u.nMcps = c ? _anfitriao.ajustes().mcpsAtivosDe(c).size() : 0;
    return u;
}
